// The application's name comes from its executable file: the rule on paths, and the name this
// test program gets as start-up names it, captioning the input page's "Please enter a number." box.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "app/application_pages.h"
#include "app/quorvel.h"
#include "input/quorvel1.h"
#include "platform/page.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

class AppNameTest : public QObject {
    Q_OBJECT

private slots:
    // After the kit's set-up, which names the application "quorvel": start-up names it again.
    void initTestCase() { nameApplicationAfterExecutable(); }

    void cleanup() { verifyNoWindowLeft(); }

    void nameIsTheFileNameWithoutItsExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("installed") << "/usr/bin/quorvel"
                                   << "quorvel";
        QTest::newRow("copy under another name") << "/tmp/copies/kelvara-test"
                                                 << "kelvara-test";
        QTest::newRow("extension") << "/opt/tools/quorvel.exe"
                                   << "quorvel";
        QTest::newRow("only the last extension") << "/opt/my.quorvel.bin"
                                                 << "my.quorvel";
        QTest::newRow("no folder") << "six bar"
                                   << "six bar";
        QTest::newRow("nothing left") << "/opt/.bin"
                                      << "quorvel";
        QTest::newRow("no path") << ""
                                 << "quorvel";
    }
    void nameIsTheFileNameWithoutItsExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(applicationNameOf(path), name);
    }

    // This program's file is app_app_name_test: its message boxes carry that name, not "quorvel".
    void messageBoxIsCaptionedWithTheExecutablesName()
    {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("app_app_name_test"));
        ProcessRecords records;
        records.pageMode = PageMode::Fresh;
        ApplicationPages pages(records);
        quorvel1 page(records, pages);
        QString caption;
        ModalScript script;
        script.on<quorvel1>("type a word into a", [](quorvel1& p) {
            QLineEdit* a = p.edit(quorvel1::IDC_s3_1);
            a->selectAll();
            QTest::keyClicks(a, QStringLiteral("x"));
            clickControl(p, quorvel1::IDC_submit);
        });
        script.on<QMessageBox>("the box", [&caption](QMessageBox& box) {
            caption = box.windowTitle();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        script.on<quorvel1>("close the page", [](quorvel1& p) { QTest::keyClick(&p, Qt::Key_Escape); });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QCOMPARE(caption, QStringLiteral("app_app_name_test"));
    }
};

QUORVEL_GUI_TEST_MAIN(AppNameTest)
#include "app_name_test.moc"
