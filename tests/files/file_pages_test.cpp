// The file items of the pages on the offscreen platform: Save and Open of the input page through
// a round trip into a new process's records, refused files (also FIFOs, folders and devices) and
// failed writes, and the animation page's curve export, frame images and Copy frame. The file
// dialogs are replaced by functions that answer with a path, as a user choosing that file would.
// Run with the failing-writes library preloaded (ctest's file_pages_test_failing_disk), a full or
// failing disk is made to order for every writer.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <array>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "animation/export_menu.h"
#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "files/coupler_curve.h"
#include "files/linkage_file.h"
#include "input/linkage_menu.h"
#include "input/quorvel1.h"
#include "platform/file_choice.h"
#include "records/process_records.h"
#include "tests/support/figure.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

// The list starts with IDC_s3_1, the field the tests type into, so the first entry of a field
// snapshot is that field's text.
constexpr std::array<int, 13> FieldOrder
    = {quorvel1::IDC_s3_1,  quorvel1::IDC_s3_2,  quorvel1::IDC_s3_3, quorvel1::IDC_s3_4, quorvel1::IDC_s3_5,
       quorvel1::IDC_s3_6,  quorvel1::IDC_s3_7,  quorvel1::IDC_s3_8, quorvel1::IDC_s3_9, quorvel1::IDC_s3_10,
       quorvel1::IDC_s3_11, quorvel1::IDC_s3_12, quorvel1::IDC_s3_13};

// Takes the texts as they stand in the edits, not the numbers read from them, so comparing two
// snapshots also catches a field that was merely rewritten in another form.
QStringList fieldTexts(const quorvel1& page)
{
    QStringList texts;
    for (int id : FieldOrder)
        texts << page.edit(id)->text();
    return texts;
}

// Answers the next message box with Enter and keeps its text and caption.
struct BoxReader {
    // Empty until a box has been read. The tests poll this with QTRY_VERIFY, so a box without any
    // text would count as no box at all.
    QString text;
    QString caption;
    ModalScript script;
    // Call this before the action that brings up the box. The handler keeps a pointer to this
    // object, so the reader must stay alive and in place until the box has been answered.
    void arm()
    {
        script.on<QMessageBox>("the message box", [this](QMessageBox& box) {
            // Text and caption are copied before the key goes in, because Return dismisses the
            // box.
            text = box.text();
            caption = box.windowTitle();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        script.start();
    }
};

// The file dialogs answer with the given path and count how often they were asked.
struct ChosenFile {
    QString path;
    int asked = 0;
    // Default member initialisers run before the constructor's body, so these two hold the
    // choosers that were set before the body replaces them.
    platform::FileChooser openBefore = platform::openFileChooser();
    platform::FileChooser saveBefore = platform::saveFileChooser();
    explicit ChosenFile(QString chosen) : path(std::move(chosen))
    {
        // The lambda holds this object's address and looks up the path only when asked. A test can
        // therefore change the path between two dialogs, but a copy of this object would leave the
        // choosers tied to the original. Open and Save share the one answer and the one counter.
        const auto answer = [this](const platform::FileQuestion&) {
            ++asked;
            return path;
        };
        platform::openFileChooser() = answer;
        platform::saveFileChooser() = answer;
    }
    // Putting the choosers back in the destructor also covers a test that leaves early through a
    // failed QCOMPARE, so the next test doesn't call into a dead object.
    ~ChosenFile()
    {
        platform::openFileChooser() = openBefore;
        platform::saveFileChooser() = saveBefore;
    }
};

void pressCtrl(QWidget& page, Qt::Key key)
{
    // A key press goes to the widget with the focus, as a user's would, often an edit inside the
    // page. The page itself gets it only when nothing has the focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &page;
    QTest::keyClick(target, key, Qt::ControlModifier);
}

QStringList menuTexts(const platform::Page& page)
{
    QStringList texts;
    // Separators have no useful text of their own, so they are listed as "-" to let the tests
    // check where a group of items begins.
    for (QAction* action : page.systemMenu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// What one run leaves behind for comparison with another: taken while the pages are up and kept as
// plain values, so it stays valid after they are gone.
struct Seen {
    QStringList fields;
    InputSketch sketch{};
    QImage firstFrame;
    // Dyads are numbered from 1 to 4, so slot 0 is unused. It stays zero in every run and never
    // upsets a comparison of the whole array.
    std::array<int, 5> branches{};
};

// Runs an input page from the defaults, lets act work on it, then submits it and keeps what the
// animation page shows first.
Seen runInputThenAnimation(ProcessRecords& records, std::function<void(quorvel1&)> act)
{
    Seen seen;
    records.pageMode = PageMode::Fresh;
    ModalScript script;
    script
        .on<quorvel1>("input page",
                      [&](quorvel1& input) {
                          // A QVERIFY that fails inside act returns from that lambda only. The
                          // steps below still run, so the page is submitted and its loop can end.
                          act(input);
                          seen.fields = fieldTexts(input);
                          seen.sketch = records.sketch;
                          clickControl(input, quorvel1::IDC_submit);
                      })
        .on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
            // Grabbing the page makes it paint, so the surface holds the first frame before it is
            // copied on the next line.
            animation.grab();
            // A deep copy, because a later repaint of the surface must not alter the kept frame.
            seen.firstFrame = records.view.surface.copy();
            for (int k = 1; k <= 4; ++k)
                seen.branches[std::size_t(k)] = records.model.dyads[k].branch;
            QTest::keyClick(&animation, Qt::Key_Escape);
        });
    ApplicationPages pages(records);
    // The script has to be started before the driver, since run() returns only once the pages are
    // done and the script is what works them.
    script.start();
    platform::PageDriver::run(pages.input());
    // This can only warn: QVERIFY expands to a bare return, which doesn't compile in a function
    // that returns a value. A run that got stuck shows up in the caller's comparisons, for
    // instance as a null first frame.
    if (!script.finished() || script.timedOut())
        qWarning("the pages' loops did not end as scripted; stuck at: %s", qPrintable(script.stuckAt()));
    return seen;
}

// Runs one input page from the defaults and acts on it from inside its loop.
void runInput(ProcessRecords& records, std::function<void(quorvel1&)> act)
{
    records.pageMode = PageMode::Fresh;
    ApplicationPages pages(records);
    quorvel1 page(records, pages);
    runPage<quorvel1>(page, act);
}

// A file that can't be opened gives the same empty result as an empty file. The callers expect
// some content, so both cases fail their checks.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks for the marker symbol among everything loaded into the process. It is found only when the
// library is there, so no separate setting has to be kept in step with the preload.
bool failuresInjectable() { return dlsym(RTLD_DEFAULT, "quorvel_failing_writes") != nullptr; }

// Files written under `folder` fail as asked while this lives (tests/support/failing_writes.cpp).
struct FailingDisk {
    FailingDisk(const QString& folder, const QByteArray& call, int after)
    {
        // encodeName gives the path in the byte form that Qt hands to the system's file calls.
        qputenv("QUORVEL_FAIL_UNDER", QFile::encodeName(folder));
        qputenv("QUORVEL_FAIL_CALL", call);
        qputenv("QUORVEL_FAIL_AFTER", QByteArray::number(after));
        // ENOSPC is the error whose system text is "No space left on device", which the
        // failed-save test expects to read in the message.
        qputenv("QUORVEL_FAIL_ERRNO", "ENOSPC");
    }
    // The variables are removed, not set back to earlier values, so one of these must not live
    // inside another.
    ~FailingDisk()
    {
        for (const char* name :
             {"QUORVEL_FAIL_UNDER", "QUORVEL_FAIL_CALL", "QUORVEL_FAIL_AFTER", "QUORVEL_FAIL_ERRNO"})
            qunsetenv(name);
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name then runs once for each row. Checks inside a page's lambda
// leave only that lambda when they fail, so what must hold for a whole test is often checked again
// after the pages have closed.
class FilePagesTest : public QObject {
    Q_OBJECT

private slots:
    // A failure here stops the whole run, which spares each test from checking the shared folder
    // again.
    void initTestCase() { QVERIFY(folder.isValid()); }

    // Runs after every test and every data row, failed ones included, so a window left open is
    // reported against the row that left it.
    void cleanup() { verifyNoWindowLeft(); }

    void itemsFollowTheSystemMenusOwn()
    {
        ProcessRecords records;
        runInput(records, [](quorvel1& page) {
            // The file items come right after the window system's own, which end with Close.
            const QStringList texts = menuTexts(page);
            // indexOf gives -1 when there is no such item. Asking for at least 1 rules that out
            // and also makes sure there is an entry before Close for the slice that starts at
            // close - 1.
            const qsizetype close = texts.indexOf(QStringLiteral("&Close"));
            QVERIFY(close >= 1);
            QCOMPARE(texts.mid(close - 1, 6),
                     QStringList(
                         {"-", "&Close", "-", "&Open linkage...", "Save &linkage...", "&Fit to points..."}));
        });
    }

    // Save, a new process, Open: the same fields, the same sketch, and Submit shows the same first
    // frame, pixel for pixel, with the same branches.
    void saveThenOpenInANewProcess_data()
    {
        // The number of joints clicked is either 0 or all 8. The file is expected to hold clicks
        // only in the second case, even when a field was typed over afterwards.
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("typedA");
        QTest::addRow("defaults") << 0 << QString();
        QTest::addRow("clicked figure") << 8 << QString();
        QTest::addRow("clicked, then a typed") << 8 << QStringLiteral("41.5");
        QTest::addRow("typed only") << 0 << QStringLiteral("1.75");
    }

    void saveThenOpenInANewProcess()
    {
        QFETCH(int, presses);
        QFETCH(QString, typedA);
        // Each row saves under its own name, so the wait for the file to exist can't be met by a
        // file from an earlier row.
        const QString path = folder.filePath(QStringLiteral("%1.kelvara").arg(QTest::currentDataTag()));
        ChosenFile chosen(path);

        ProcessRecords first;
        const Seen saved = runInputThenAnimation(first, [&](quorvel1& page) {
            for (int k = 0; k < presses; ++k)
                clickAt(page, Figure[std::size_t(k)]);
            // Typing comes after the clicks, so that the typed value is the one that stands in the
            // field when Save reads it.
            if (!typedA.isEmpty())
                typeInto(page.edit(quorvel1::IDC_s3_1), typedA);
            pressCtrl(page, Qt::Key_S);
            QTRY_VERIFY(QFile::exists(path));
        });
        QCOMPARE(chosen.asked, 1);
        // The file is also read directly, without a page, so that a bad save is reported here and
        // not as a failure to open.
        const LinkageFileReading onDisk = readLinkageFile(fileBytes(path).toStdString());
        QVERIFY2(onDisk.file.has_value(), onDisk.error.c_str());
        QCOMPARE(onDisk.file->clicks.has_value(), presses == 8);

        // Fresh records stand for the new process: whatever the second run shows of the first can
        // only have come through the file.
        ProcessRecords second;
        const Seen opened = runInputThenAnimation(second, [&](quorvel1& page) {
            pressCtrl(page, Qt::Key_O);
            // With untouched defaults this field can match before anything has been opened, so the
            // count of 2 below is what shows that the Open dialog was really asked.
            QTRY_COMPARE(page.edit(quorvel1::IDC_s3_1)->text(), saved.fields.first());
        });
        QCOMPARE(chosen.asked, 2);
        QCOMPARE(opened.fields, saved.fields);
        QCOMPARE(opened.sketch.clickCount, saved.sketch.clickCount);
        // Clicks are stored from index 1 up to the click count, unlike Figure, which starts at 0.
        // With no presses the loop doesn't run and the equal click counts are the whole check.
        for (int k = 1; k <= presses; ++k) {
            QCOMPARE(opened.sketch.clickX[k], saved.sketch.clickX[k]);
            QCOMPARE(opened.sketch.clickY[k], saved.sketch.clickY[k]);
        }
        QCOMPARE(opened.branches, saved.branches);
        // Two null images compare equal, so without this line two runs that never reached the
        // animation page would pass the comparison.
        QVERIFY(!saved.firstFrame.isNull());
        QCOMPARE(opened.firstFrame, saved.firstFrame);
    }

    // The sketch of an opened file is drawn with its eight joints at once.
    void openDrawsTheSketch()
    {
        const QString path = folder.filePath(QStringLiteral("sketch.kelvara"));
        InputSketch sketch{8, {}, {}, 372};
        // Click k is Figure[k - 1], so joint 7 is Figure[6], the point sampled below.
        for (int k = 1; k <= 8; ++k) {
            sketch.clickX[k] = Figure[std::size_t(k - 1)].x();
            sketch.clickY[k] = Figure[std::size_t(k - 1)].y();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The dimensions are worked out from the same sketch that goes into the file, so the two
        // parts agree with each other.
        file.write(QByteArray::fromStdString(
            writeLinkageFile(linkageFileOf(dimensionsFromSketch(sketch), sketch)).bytes));
        // Closing flushes the buffered bytes to disk before the page reads the file.
        file.close();

        ProcessRecords records;
        runInput(records, [&](quorvel1& page) {
            // The spot is checked while still blank, so that colour found near it later must come
            // from the opened file.
            QCOMPARE(page.grab().toImage().pixelColor(Figure[6]), QColor(Qt::white));  // no joint 7 yet
            QVERIFY(page.openLinkage(path));
            QCOMPARE(records.sketch.clickCount, 8);
            // Joint 7 is a ground joint: its ring's outline is blue 8 pixels to its left.
            QTRY_COMPARE(page.grab().toImage().pixelColor(Figure[6] - QPoint(8, 0)), QColor(0, 0, 255));
        });
    }

    // A refused file is named with the first thing wrong, and the page keeps its fields and sketch.
    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addRow("not JSON") << QByteArray("linkage")
                                  << "Cannot open %1: not JSON (unexpected character at byte 0).";
        // This file has no dimensions either, so the message also shows that the version is judged
        // before the content.
        QTest::addRow("newer version")
            << QByteArray(R"({"format": "kelvara-linkage", "version": 3})")
            << "Cannot open %1: version 3 is newer than this program reads (version 2).";
        // The "a" entry is present and many others are not, so the message must name the first
        // gap. Version 1 itself has to be accepted, or the complaint would be about the version.
        QTest::addRow("missing dimension")
            << QByteArray(R"({"format": "kelvara-linkage", "version": 1, "dimensions": {"a": 2}})")
            << "Cannot open %1: dimension \"Bx\" is missing.";
        // One byte over the limit. The content is only spaces, which isn't JSON, so the expected
        // message also shows that the size is checked first.
        QTest::addRow("over 1 MB") << QByteArray(int(MaxLinkageFileBytes) + 1, ' ')
                                   << "Cannot open %1: the file is larger than 1 MB.";
        // Empty bytes tell the test below not to create the file.
        QTest::addRow("no such file") << QByteArray() << "Cannot open %1: No such file or directory.";
    }

    void refusedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Spaces in the row's name become hyphens: "not JSON" gives bad-not-JSON.kelvara.
        const QString path = folder.filePath(
            QStringLiteral("bad-%1.kelvara").arg(QTest::currentDataTag()).replace(' ', '-'));
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ChosenFile chosen(path);
        ProcessRecords records;
        runInput(records, [&](quorvel1& page) {
            // The clicks give the page a sketch and figures of its own, so a refusal that reset it
            // to the defaults would be noticed.
            for (int k = 0; k < 8; ++k)
                clickAt(page, Figure[std::size_t(k)]);
            const QStringList before = fieldTexts(page);
            const InputSketch sketch = records.sketch;
            BoxReader box;
            box.arm();
            pressCtrl(page, Qt::Key_O);
            QTRY_VERIFY(!box.text.isEmpty());
            // The message carries the bare file name, without its folder.
            QCOMPARE(box.text, message.arg(QFileInfo(path).fileName()));
            QCOMPARE(box.caption, QStringLiteral("quorvel"));
            QCOMPARE(fieldTexts(page), before);
            // Compares the record as a whole, so a change in any of its members counts, not just
            // in the clicks.
            QCOMPARE(std::memcmp(&records.sketch, &sketch, sizeof sketch), 0);
        });
    }

    // A FIFO, a folder or a device is refused at once, before anything waits on it, and the page
    // keeps its fields and sketch.
    void specialFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here. A page that opened it before checking its kind would hang.
        const QString fifo = folder.filePath(QStringLiteral("fifo.kelvara"));
        if (!QFile::exists(fifo))
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::addRow("FIFO") << fifo << "it is a named pipe, not a file";
        QTest::addRow("folder") << folder.path() << "it is a folder, not a file";
        // Reading /dev/null ends at once with no bytes, so only a check of the file's kind can
        // give this message.
        QTest::addRow("device") << "/dev/null"
                                << "it is a device, not a file";
    }

    void specialFilesAreRefusedAtOnce()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        ChosenFile chosen(path);
        ProcessRecords records;
        runInput(records, [&](quorvel1& page) {
            for (int k = 0; k < 8; ++k)
                clickAt(page, Figure[std::size_t(k)]);
            const QStringList before = fieldTexts(page);
            const InputSketch sketch = records.sketch;
            BoxReader box;
            box.arm();
            pressCtrl(page, Qt::Key_O);
            QTRY_VERIFY(!box.text.isEmpty());
            // Both values go into one arg call, which fills the markers in a single pass, so a
            // percent sign in the file name can't be taken for the second marker.
            QCOMPARE(box.text, QStringLiteral("Cannot open %1: %2.").arg(QFileInfo(path).fileName(), reason));
            QCOMPARE(fieldTexts(page), before);
            QCOMPARE(std::memcmp(&records.sketch, &sketch, sizeof sketch), 0);
        });
    }

    // On a full disk every writer of the pages says so and leaves the old file byte for byte: the
    // bytes refused as they are written, or only when they go to the disk.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<int>("after");
        // Only the first entry names its type and the others take it from there. Three ways of
        // failing times four writers makes twelve rows.
        for (const auto& [call, after] :
             {std::pair<QByteArray, int>{"write", 0}, {"write", 100}, {"fsync", 0}}) {
            const QString how = QStringLiteral("%1 %2").arg(QString::fromLatin1(call)).arg(after);
            // The item's text must match the menu's letter for letter, ampersand included, since
            // the test finds the action by comparing the two.
            QTest::addRow("Save linkage, %s", qPrintable(how)) << "Save &linkage..."
                                                               << "old.kelvara" << call << after;
            QTest::addRow("Export CSV, %s", qPrintable(how)) << "&Export coupler curve..."
                                                             << "old.csv" << call << after;
            QTest::addRow("Export SVG, %s", qPrintable(how)) << "&Export coupler curve..."
                                                             << "old.svg" << call << after;
            QTest::addRow("Save frame PNG, %s", qPrintable(how)) << "Save &frame as image..."
                                                                 << "old.png" << call << after;
        }
    }

    void failedSaveKeepsTheOldFile()
    {
        if (!failuresInjectable())
            QSKIP("needs the failing-writes library preloaded (ctest's file_pages_test_failing_disk)");
        QFETCH(QString, item);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, call);
        QFETCH(int, after);
        // A folder of its own for each row: the failures stay out of the shared folder, and the
        // listing at the end shows just what this one save left.
        QTemporaryDir disk;
        QVERIFY(disk.isValid());
        const QString path = disk.filePath(fileName);
        const QByteArray old = "old content\n";
        {
            // The inner block closes the file, so the old content is on disk before any write is
            // made to fail.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        ChosenFile chosen(path);
        QString told;
        const auto chooseItem = [&](platform::Page& page) {
            QAction* action = nullptr;
            for (QAction* candidate : page.systemMenu()->actions())
                if (candidate->text() == item)
                    action = candidate;
            QVERIFY(action);
            BoxReader box;
            box.arm();
            {
                // The disk fails only from the trigger until the message has been read. The reader
                // is armed before that, so the box is answered whether it comes up during
                // trigger() or later.
                const FailingDisk full(disk.path(), call, after);
                action->trigger();
                QTRY_VERIFY(!box.text.isEmpty());
            }
            told = box.text;
        };
        ProcessRecords records;
        // Save linkage belongs to the input page. The other items are on the animation page, which
        // is reached by clicking a figure and submitting it.
        if (item.contains(QLatin1String("linkage"))) {
            runInput(records, [&](quorvel1& page) { chooseItem(page); });
        } else {
            records.pageMode = PageMode::Fresh;
            ModalScript script;
            script
                .on<quorvel1>("input page",
                              [&](quorvel1& input) {
                                  for (QPoint joint : Figure)
                                      clickAt(input, joint);
                                  clickControl(input, quorvel1::IDC_submit);
                              })
                .on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
                    animation.grab();
                    chooseItem(animation);
                    QTest::keyClick(&animation, Qt::Key_Escape);
                });
            ApplicationPages pages(records);
            script.start();
            platform::PageDriver::run(pages.input());
            QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        }
        QCOMPARE(told, QStringLiteral("Cannot save %1: No space left on device.").arg(fileName));
        QCOMPARE(fileBytes(path), old);
        // Hidden entries are listed too, so a temporary file left by the failed save would show up
        // beside the old one.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{fileName});
    }

    // Save reads the fields as Submit does: a refused field is told and no dialog opens; a field
    // holding an infinity cannot be saved; a folder that cannot be written leaves no file.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("typedA");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dialogs");
        QTest::addRow("letters") << "abc"
                                 << ""
                                 << "Please enter a number." << 0;
        // "inf" gets past the reading of the field, unlike "abc", and is turned down only for the
        // file. The dialog count of 0 shows that this too happens before a path is asked for.
        QTest::addRow("infinity") << "inf"
                                  << ""
                                  << "The linkage cannot be saved: dimension \"a\" is not a finite number."
                                  << 0;
        // The expected text stops at the colon because the reason after it differs with the folder
        // that is used; the test compares only the start.
        QTest::addRow("read-only folder") << ""
                                          << "read-only"
                                          << "Cannot save x.kelvara: " << 1;
        QTest::addRow("no such folder") << ""
                                        << "missing/deeper"
                                        << "Cannot save x.kelvara: " << 1;
    }

    void saveRefusals()
    {
        QFETCH(QString, typedA);
        QFETCH(QString, folderName);
        QFETCH(QString, message);
        QFETCH(int, dialogs);
        QString target = folder.filePath(folderName);
        if (folderName == QLatin1String("read-only")) {
            QDir().mkpath(target);
            // Read and execute without write: the folder can be listed and entered, but no file
            // can be created in it.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // The super-user writes into any folder; /proc takes no new file from anyone.
            if (QFile probe(target + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                target = QStringLiteral("/proc");
            }
        }
        const QString path = target + QStringLiteral("/x.kelvara");
        ChosenFile chosen(path);
        ProcessRecords records;
        runInput(records, [&](quorvel1& page) {
            if (!typedA.isEmpty())
                typeInto(page.edit(quorvel1::IDC_s3_1), typedA);
            const QStringList before = fieldTexts(page);
            BoxReader box;
            box.arm();
            pressCtrl(page, Qt::Key_S);
            QTRY_VERIFY(!box.text.isEmpty());
            QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
            QCOMPARE(chosen.asked, dialogs);
            QCOMPARE(fieldTexts(page), before);
        });
        QVERIFY(!QFile::exists(path));
        // The filter keeps names that merely contain x.kelvara, so a temporary file named after
        // the target is caught as well. A folder that doesn't exist lists as empty.
        QCOMPARE(QDir(target).entryList(QDir::Files).filter(QStringLiteral("x.kelvara")), QStringList());
        // The owner's write permission is given back so that the temporary folder can be removed
        // at the end. The path is built anew because target may by now be /proc.
        QFile::setPermissions(folder.filePath(folderName),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The animation page's items: the curve as CSV and SVG, the frame as PNG and SVG, and Copy.
    void animationExports()
    {
        ProcessRecords records;
        records.pageMode = PageMode::Fresh;
        QStringList texts;
        QImage shown;
        QImage copied;
        const QString csv = folder.filePath(QStringLiteral("curve.csv"));
        const QString curveSvg = folder.filePath(QStringLiteral("curve.SVG"));
        const QString png = folder.filePath(QStringLiteral("frame.png"));
        const QString frameSvg = folder.filePath(QStringLiteral("frame.svg"));
        ChosenFile chosen(csv);
        const auto choose = [&](platform::Page& page, const QString& path, int item) {
            // The path is set before the trigger, as the chooser reads it when the dialog is asked
            // for.
            chosen.path = path;
            QAction* action = page.systemMenu()->actions().at(item);
            action->trigger();
        };
        ModalScript script;
        script
            .on<quorvel1>("input page",
                          [&](quorvel1& input) {
                              for (QPoint joint : Figure)
                                  clickAt(input, joint);
                              clickControl(input, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("animation page", [&](quorvel_animation& animation) {
                animation.grab();
                texts = menuTexts(animation);
                // The export items end at Copy frame; later items belong to other additions.
                const int n = int(texts.indexOf("Co&py frame")) + 1;
                choose(animation, csv, n - 3);
                choose(animation, curveSvg, n - 3);
                choose(animation, png, n - 2);
                choose(animation, frameSvg, n - 2);
                // Taken after the PNG was saved, so the comparison further down also relies on the
                // surface staying the same in between.
                shown = records.view.surface.copy();
                // Emptied first, so that an image already on the clipboard can't pass for the one
                // Copy should put there.
                QApplication::clipboard()->clear();
                pressCtrl(animation, Qt::Key_C);
                copied = QApplication::clipboard()->image();
                QTest::keyClick(&animation, Qt::Key_Escape);
            });
        ApplicationPages pages(records);
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());

        // The slice starts three entries before Copy frame, so it also checks that a separator
        // opens the group.
        QCOMPARE(texts.mid(texts.indexOf("Co&py frame") - 3, 4),
                 QStringList({"-", "&Export coupler curve...", "Save &frame as image...", "Co&py frame"}));
        // The CSV holds the page's rows; their numbers are checked against the model in files_tests.
        const QByteArray rows = fileBytes(csv);
        QVERIFY(rows.startsWith(CouplerCurveCsvHeader));
        // One line for the header and one for each step, each ended by a newline: 360 steps would
        // need 361.
        QCOMPARE(rows.count('\n'), records.model.stepCount + 1);
        QCOMPARE(rows, QByteArray::fromStdString(couplerCurveCsv(records.model)));
        // The SVG by its extension, whatever its case; Qt SVG renders it, red curve included.
        QSvgRenderer curve(curveSvg);
        QVERIFY(curve.isValid());
        QVERIFY(fileBytes(curveSvg).contains("id=\"coupler-curve\""));
        QImage drawn(curve.defaultSize(), QImage::Format_RGB32);
        // Black underneath means that the white corner checked below must have been painted by the
        // SVG itself.
        drawn.fill(Qt::black);
        QPainter painter(&drawn);
        curve.render(&painter);
        painter.end();
        QVERIFY(drawn.pixelColor(0, 0) == QColor(Qt::white));
        // Only pure red counts, not the blended pixels at a smoothed edge, and both loops stop at
        // the first hit.
        bool red = false;
        for (int y = 0; y < drawn.height() && !red; ++y)
            for (int x = 0; x < drawn.width() && !red; ++x)
                red = drawn.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY(red);
        // The PNG is the view square as shown; the SVG frame draws the same square.
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32),
                 shown.convertToFormat(QImage::Format_RGB32));
        QSvgRenderer frame(frameSvg);
        QVERIFY(frame.isValid());
        QCOMPARE(frame.viewBox(), QRect(QPoint(0, 0), shown.size()));
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    }

private:
    // Shared by the tests, which keep apart by using different file names. The folder and its
    // contents are deleted along with this object.
    QTemporaryDir folder;
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// it; without that, its meta-object code would be missing at link time.
QUORVEL_GUI_TEST_MAIN(FilePagesTest)
#include "file_pages_test.moc"
