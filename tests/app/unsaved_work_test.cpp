// Work made with the additions is never dropped silently: every way of ending the program asks
// Save, Discard or Cancel while such work is unsaved, and a user who never touches an addition is
// never asked.
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "animation/frame_renderer.h"
#include "animation/quorvel_animation.h"
#include "files/linkage_file.h"
#include "input/quorvel1.h"
#include "platform/file_choice.h"
#include "tests/app/first_pages.h"
#include "tests/support/figure.h"
#include "tests/support/fresh_pages.h"
#include "tests/support/gui_kit.h"

#include <cstring>
#include <functional>

using namespace testkit;

namespace {

// Answers the question with each answer in turn, counting the times it was asked.
struct Answers {
    std::vector<QMessageBox::StandardButton> given;
    int asked = 0;
    QTimer timer;

    explicit Answers(std::vector<QMessageBox::StandardButton> answers) : given(std::move(answers))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QMessageBox* box = unsavedWorkQuestion();
            if (!box || !box->isVisible())
                return;
            const auto answer = asked < int(given.size()) ? given[std::size_t(asked)] : QMessageBox::Cancel;
            ++asked;
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        timer.start();
    }
};

// The save dialog answers with the given path.
struct ChosenSave {
    platform::FileChooser before = platform::saveFileChooser();
    explicit ChosenSave(QString path)
    {
        platform::saveFileChooser() = [path](const platform::FileQuestion&) { return path; };
    }
    ~ChosenSave() { platform::saveFileChooser() = before; }
};

void dragJoint(quorvel_animation& page, const ProcessRecords& records, int joint, QPoint by)
{
    const QPoint from = jointInFrame(records.model, records.view, joint).toPoint();
    pressAt(page, from);
    QTest::mouseMove(page.windowHandle(), from + by);
    releaseAt(page, from + by);
}

using EndWay = std::function<void(platform::Page&)>;

const std::pair<const char*, EndWay> EndWays[] = {
    {"Escape", [](platform::Page& page) { QTest::keyClick(&page, Qt::Key_Escape); }},
    {"Enter", [](platform::Page& page) { QTest::keyClick(&page, Qt::Key_Return); }},
    {"Exit", [](platform::Page& page) { clickControl(page, platform::IDCANCEL); }},
    // The close box and the window manager's close both reach the window as a close event.
    {"close box", [](platform::Page& page) { page.close(); }},
};

}  // namespace

Q_DECLARE_METATYPE(EndWay)

class UnsavedWorkTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void eachWayOfEndingAsksAfterADrag_data()
    {
        QTest::addColumn<EndWay>("end");
        for (const auto& [name, way] : EndWays)
            QTest::newRow(name) << way;
    }
    // After a drag, each way of ending asks; Cancel keeps the page and the dragged linkage, the
    // same way again and Discard ends it.
    void eachWayOfEndingAsksAfterADrag()
    {
        QFETCH(EndWay, end);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        apptest::submitTheFigure(script);
        script.on<quorvel_animation>("a drag, then the end", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 5, {8, -6});
            const DimensionSet dragged = assembledDimensions(records.model);
            Answers answers({QMessageBox::Cancel, QMessageBox::Discard});
            end(page);
            QCOMPARE(answers.asked, 1);
            QVERIFY(!page.isEnded());
            QCOMPARE(assembledDimensions(records.model).d, dragged.d);
            end(page);
            QCOMPARE(answers.asked, 2);
            QVERIFY(page.isEnded());
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }

    // The keyboard answers with one letter: D discards the work and the page ends.
    void theLetterDDiscards()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        apptest::submitTheFigure(script);
        script.on<quorvel_animation>("a drag, then Escape and D", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 5, {8, -6});
            QObject stopper;
            bool asked = false;
            auto* timer = new QTimer(&stopper);
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, &asked] {
                if (QMessageBox* box = unsavedWorkQuestion()) {
                    timer->stop();
                    asked = true;
                    QTest::keyClick(box, Qt::Key_D);
                }
            });
            timer->start();
            QTest::keyClick(&page, Qt::Key_Escape);
            QVERIFY(asked);
            QVERIFY(page.isEnded());
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }

    // Save writes the linkage as Save linkage... does, and then the program ends.
    void saveWritesTheFileAndEnds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kept.kelvara"));
        const ChosenSave chosen(path);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        DimensionSet dragged{};
        apptest::submitTheFigure(script);
        script.on<quorvel_animation>("a drag, then Escape and Save", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 8, {-9, 5});
            dragged = assembledDimensions(records.model);
            Answers answers({QMessageBox::Save});
            QTest::keyClick(&page, Qt::Key_Escape);
            QCOMPARE(answers.asked, 1);
            QVERIFY(page.isEnded());
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const LinkageFileReading read = readLinkageFile(file.readAll().toStdString());
        QVERIFY(read.file);
        QVERIFY(std::memcmp(&read.file->dimensions, &dragged, sizeof dragged) == 0);
    }

    // Saved from the animation page's own menu (Ctrl+S), the work is kept and nothing is asked.
    void savedWorkEndsWithoutAQuestion()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("saved.kelvara"));
        const ChosenSave chosen(path);
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        apptest::submitTheFigure(script);
        script.on<quorvel_animation>("a drag, Ctrl+S, Escape", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            dragJoint(page, records, 5, {8, -6});
            QTest::keyClick(page.windowHandle(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(QFile::exists(path));
            Answers answers({});
            QTest::keyClick(&page, Qt::Key_Escape);
            QCOMPARE(answers.asked, 0);
            QVERIFY(page.isEnded());
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
    }

    // A user who clicks, types and submits, and never touches an addition, is never asked.
    void noAdditionNoQuestion()
    {
        FreshPages fresh;
        auto& [records, pages] = fresh;
        ModalScript script;
        script.on<quorvel1>("the figure typed over", [&](quorvel1& input) {
            for (QPoint joint : Figure)
                clickAt(input, joint);
            typeInto(input.edit(quorvel1::IDC_s3_1), QStringLiteral("7"));
            clickControl(input, quorvel1::IDC_submit);
        });
        Answers answers({});
        script.on<quorvel_animation>("Escape", [&](quorvel_animation& page) {
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::keyClick(&page, Qt::Key_Escape);
            QVERIFY(page.isEnded());
        });
        script.start();
        platform::PageDriver::run(pages.input());
        QVERIFY(!script.timedOut());
        QCOMPARE(answers.asked, 0);
    }

    // A file opened holds the linkage as it stands; a change after it, an Undo among them, is
    // work to keep, and undone back to the file it is not.
    void anOpenedFileChangedIsAsked_data()
    {
        QTest::addColumn<QString>("steps");  // e: an edit of a, u: Ctrl+Z, r: Ctrl+Y
        QTest::addColumn<bool>("asked");
        QTest::newRow("opened") << "" << false;
        QTest::newRow("opened and edited") << "e" << true;
        QTest::newRow("opening undone") << "u" << true;
        QTest::newRow("undone and redone") << "ur" << false;
    }
    void anOpenedFileChangedIsAsked()
    {
        QFETCH(QString, steps);
        QFETCH(bool, asked);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("opened.kelvara"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(writeLinkageFile(LinkageFile{}).bytes));
        }
        FreshPages fresh;
        auto& [records, pages] = fresh;
        quorvel1 page(records, pages);
        Answers answers({QMessageBox::Discard});
        ModalScript script;
        script.on<quorvel1>("open, change, Escape", [&](quorvel1& input) {
            for (QPoint joint : Figure)
                clickAt(input, joint);
            QVERIFY(input.openLinkage(path));
            for (const QChar step : steps) {
                if (step == QLatin1Char('e')) {
                    typeInto(input.edit(quorvel1::IDC_s3_1), QStringLiteral("9"));
                    QTest::keyClick(input.edit(quorvel1::IDC_s3_1), Qt::Key_Tab);
                } else
                    QTest::keyClick(&input, step == QLatin1Char('u') ? Qt::Key_Z : Qt::Key_Y,
                                    Qt::ControlModifier);
            }
            QTest::keyClick(&input, Qt::Key_Escape);
            QVERIFY(input.isEnded());
        });
        script.start();
        page.doModal();
        QVERIFY(!script.timedOut());
        QCOMPARE(answers.asked, asked ? 1 : 0);
    }
};

QUORVEL_GUI_TEST_MAIN(UnsavedWorkTest)
#include "unsaved_work_test.moc"
