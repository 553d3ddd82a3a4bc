// The dimension form on a German desktop, whose decimal separator is a comma: "0,5" is refused
// with the system's message and "0.5" is taken, then shown again as "0.5" when Back restores it.
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <memory>

#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "input/quorvel1.h"
#include "records/process_records.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

class LocaleTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void commaRefusedPointShownAgain()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        QString refusal, fieldAfterRefusal, restored;
        bool animationOpened = false;

        ModalScript script;
        script
            .on<quorvel1>("input page, comma typed",
                          [&](quorvel1& page) {
                              typeInto(page.edit(quorvel1::IDC_s3_1), QStringLiteral("0,5"));
                              clickControl(page, quorvel1::IDC_submit);
                          })
            .then(
                "the refusal",
                [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    refusal = box->text();
                    QTest::keyClick(box, Qt::Key_Return);
                })
            .on<quorvel1>("input page, point typed",
                          [&](quorvel1& page) {
                              fieldAfterRefusal = page.edit(quorvel1::IDC_s3_1)->text();
                              typeInto(page.edit(quorvel1::IDC_s3_1), QStringLiteral("0.5"));
                              clickControl(page, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page",
                                   [&](quorvel_animation& page) {
                                       animationOpened = true;
                                       clickControl(page, quorvel_animation::IDC_back);
                                   })
            .on<quorvel1>("restored input page", [&](quorvel1& page) {
                restored = page.edit(quorvel1::IDC_s3_1)->text();
                clickControl(page, platform::IDCANCEL);
            });
        script.start();
        platform::PageDriver::run(pages.input());

        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(refusal, QStringLiteral("Please enter a number."));
        QCOMPARE(fieldAfterRefusal, QStringLiteral("0,5"));
        QVERIFY(animationOpened);
        QCOMPARE(records.model.crankLength, 0.5);
        QCOMPARE(restored, QStringLiteral("0.5"));
    }
};

// Runs only on a German desktop: in any other locale the comma would be refused for another reason
// and the test would prove nothing, so it is skipped where the locale is not installed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    prepareApplication();
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::printf("skipped: the de_DE.UTF-8 locale is not installed here\n");
        return Skipped;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    LocaleTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "locale_test.moc"
