// The dimension form on a German desktop, whose decimal separator is a comma: "0,5" is refused
// with the system's message and "0.5" is taken, then shown again as "0.5" when Back restores it.
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QtTest>
#include <clocale>
#include <memory>

#include "app/application_pages.h"
#include "records/process_records.h"
#include "page_actions.h"

using namespace reliability;

class LocaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("quorvel"));
        QApplication::setQuitOnLastWindowClosed(false);
        // The CI locale pass sets LC_ALL for the whole suite; where the German locale is installed
        // this test takes it in any run, so the comma is really the desktop's separator here.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        qInfo("numeric locale: %s, Qt locale decimal point '%s'", std::setlocale(LC_NUMERIC, nullptr),
              qPrintable(QString(QLocale().decimalPoint())));
    }

    void cleanup() { QCOMPARE(apptest::visibleTopLevelWindows(), 0); }

    void commaRefusedPointShownAgain()
    {
        ProcessRecords records;
        ApplicationPages pages(records);
        records.pageMode = 1;
        QString refusal, fieldAfterRefusal, restored;
        bool animationOpened = false;

        apptest::ModalScript script;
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

QTEST_MAIN(LocaleTest)
#include "locale_test.moc"
