// A linkage file named on the command line, on the offscreen platform: the first input page opens
// it as Open would once it shows (fields, sketch and branches), a refused file (also a FIFO, which
// must not hold the page) is named in a message box over an unchanged page, and the next input page
// starts as usual.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "app/application_pages.h"
#include "files/linkage_file.h"
#include "input/quorvel1.h"
#include "records/process_records.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

QString writeFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Joints that close dyads on the right-hand side, which typed dimensions never give.
InputSketch upsideDownFigure()
{
    return InputSketch{
        8, {0, 50, 80, 180, 200, 120, 230, 300, 170}, {0, 100, 150, 180, 100, 250, 260, 100, 340}, 372};
}

}  // namespace

class StartupFileTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void firstInputPageOpensTheFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const InputSketch figure = upsideDownFigure();
        DimensionSet typed = DefaultDimensions;
        typed.Gy = -2.5;
        const QString path
            = writeFile(folder, "mirrored.kelvara",
                        QByteArray::fromStdString(writeLinkageFile(linkageFileOf(typed, figure)).bytes));

        ProcessRecords records;
        records.pageMode = PageMode::Fresh;
        records.startupLinkage = path;
        ApplicationPages pages(records);
        quorvel1 page(records, pages);
        runPage<quorvel1>(page, [&](quorvel1& p) {
            QTRY_COMPARE(p.edit(quorvel1::IDC_s3_9)->text(), QStringLiteral("-2.5"));
            QCOMPARE(p.dimensionSet().Gy, -2.5);
            QCOMPARE(records.sketch.clickCount, 8);
            for (int joint = 1; joint <= 8; ++joint) {
                QCOMPARE(records.sketch.clickX[joint], figure.clickX[joint]);
                QCOMPARE(records.sketch.clickY[joint], figure.clickY[joint]);
            }
            QVERIFY(records.startupLinkage.isEmpty());
        });

        // Opened once: the next input page starts from the defaults.
        records.pageMode = PageMode::Fresh;
        quorvel1 next(records, pages);
        runPage<quorvel1>(next, [](quorvel1& p) {
            // An opening would have been posted as the page showed, before it became active.
            QCoreApplication::processEvents();
            QCOMPARE(p.edit(quorvel1::IDC_s3_9)->text(), QStringLiteral("2"));
        });
    }

    void refusedFileLeavesThePage_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("message");
        QTest::addRow("half a file") << false << "Cannot open half.kelvara: \"dimensions\" is missing.";
        // Nothing writes into it: opened to be read, it would hold the page before it answers.
        QTest::addRow("FIFO") << true << "Cannot open half.kelvara: it is a named pipe, not a file.";
    }

    void refusedFileLeavesThePage()
    {
        QFETCH(bool, fifo);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString path = folder.filePath(QStringLiteral("half.kelvara"));
        if (fifo)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else
            path = writeFile(folder, "half.kelvara", R"({"format": "kelvara-linkage", "version": 1})");
        ProcessRecords records;
        records.pageMode = PageMode::Fresh;
        records.startupLinkage = path;
        ApplicationPages pages(records);
        quorvel1 page(records, pages);
        // The box opens as the page shows, in a loop of its own: answered with Enter, as a user
        // would; the page beneath runs on unchanged.
        QString told;
        ModalScript script;
        script
            .on<QMessageBox>("the refusal",
                             [&](QMessageBox& box) {
                                 told = box.text();
                                 QTest::keyClick(&box, Qt::Key_Return);
                             })
            .then(
                "the page beneath", [&] { return QApplication::activeModalWidget() == &page; },
                [&] {
                    page.endDialog(platform::IDCANCEL);
                    QCOMPARE(page.edit(quorvel1::IDC_s3_9)->text(), QStringLiteral("2"));
                    QCOMPARE(records.sketch.clickCount, 0);
                });
        script.start();
        page.doModal();
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(told, message);
    }
};

QUORVEL_GUI_TEST_MAIN(StartupFileTest)
#include "startup_file_test.moc"
