// A linkage file named on the command line, on the offscreen platform: the first input page opens
// it as Open would once it shows (fields, sketch and branches), a refused file is named in a
// message box over an unchanged page, and the next input page starts as usual.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/application_pages.h"
#include "records/process_records.h"
#include "files/linkage_file.h"
#include "input/quorvel1.h"

namespace {

void endTopModal()
{
    QWidget* top = QApplication::activeModalWidget();
    if (auto* page = qobject_cast<platform::Page*>(top))
        page->endDialog(platform::IDCANCEL);
    else if (auto* dialog = qobject_cast<QDialog*>(top))
        dialog->done(0);
}

// Runs the page modally, acts on it once it is active, then ends it; a watchdog ends a stuck loop.
void runPage(quorvel1& page, std::function<void(quorvel1&)> act)
{
    QTimer watchdog;
    bool fired = false;
    watchdog.setInterval(15000);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        fired = true;
        watchdog.setInterval(100);
        endTopModal();
    });
    watchdog.start();
    QTimer::singleShot(0, &page, [&] {
        if (QTest::qWaitForWindowActive(&page))
            act(page);
        if (!page.isEnded())
            page.endDialog(platform::IDCANCEL);
    });
    page.doModal();
    QVERIFY2(!fired, "the page's loop did not end in time");
}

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
    return InputSketch{8, {0, 50, 80, 180, 200, 120, 230, 300, 170}, {0, 100, 150, 180, 100, 250, 260, 100, 340}, 372};
}

}  // namespace

class StartupFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("quorvel")); }

    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
    }

    void firstInputPageOpensTheFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const InputSketch figure = upsideDownFigure();
        DimensionSet typed = DefaultDimensions;
        typed.Gy = -2.5;
        const QString path = writeFile(folder, "mirrored.kelvara",
                                       QByteArray::fromStdString(writeLinkageFile(linkageFileOf(typed, figure)).bytes));

        ProcessRecords records;
        records.pageMode = 1;
        records.startupLinkage = path;
        ApplicationPages pages(records);
        quorvel1 page(records, pages);
        runPage(page, [&](quorvel1& p) {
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
        records.pageMode = 1;
        quorvel1 next(records, pages);
        runPage(next, [](quorvel1& p) {
            // An opening would have been posted as the page showed, before it became active.
            QCoreApplication::processEvents();
            QCOMPARE(p.edit(quorvel1::IDC_s3_9)->text(), QStringLiteral("2"));
        });
    }

    void refusedFileLeavesThePage()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = writeFile(folder, "half.kelvara", R"({"format": "kelvara-linkage", "version": 1})");
        ProcessRecords records;
        records.pageMode = 1;
        records.startupLinkage = path;
        ApplicationPages pages(records);
        quorvel1 page(records, pages);
        // The box opens as the page shows, in a loop of its own: answered from a timer that waits
        // for it, as a user would press Enter.
        QString told;
        std::function<void()> answerBox = [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                told = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QTimer::singleShot(10, &page, answerBox);
            }
        };
        QTimer::singleShot(0, &page, answerBox);
        runPage(page, [&](quorvel1& p) {
            QTRY_VERIFY(!told.isEmpty());
            QTRY_COMPARE(QApplication::activeModalWidget(), &p);
            QCOMPARE(p.edit(quorvel1::IDC_s3_9)->text(), QStringLiteral("2"));
            QCOMPARE(records.sketch.clickCount, 0);
        });
        QCOMPARE(told, QStringLiteral("Cannot open half.kelvara: \"dimensions\" is missing."));
    }
};

QTEST_MAIN(StartupFileTest)
#include "startup_file_test.moc"
