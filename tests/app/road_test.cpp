// The program as a user takes it, from start-up: title, input, animation, back and again, and
// every way of ending the visible page, which ends the run without any earlier page coming back.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "animation/quorvel_animation.h"
#include "app/help.h"
#include "app/quorvel.h"
#include "app/quorvelDlg.h"
#include "input/quorvel1.h"
#include "tests/app/first_pages.h"
#include "tests/support/figure.h"
#include "tests/support/gui_kit.h"

using namespace testkit;
using platform::IDCANCEL;
using platform::Page;

namespace {

// The order of the ids is the order of the lists fieldTexts returns, so two lists taken at
// different times can be compared element by element.
constexpr int DimensionFields[13]
    = {quorvel1::IDC_s3_1,  quorvel1::IDC_s3_2,  quorvel1::IDC_s3_3, quorvel1::IDC_s3_4, quorvel1::IDC_s3_5,
       quorvel1::IDC_s3_6,  quorvel1::IDC_s3_7,  quorvel1::IDC_s3_8, quorvel1::IDC_s3_9, quorvel1::IDC_s3_10,
       quorvel1::IDC_s3_11, quorvel1::IDC_s3_12, quorvel1::IDC_s3_13};

// Takes the texts as the fields show them, not parsed numbers, so a value that comes back in
// another format counts as a difference too.
QStringList fieldTexts(const quorvel1& page)
{
    QStringList texts;
    for (int id : DimensionFields)
        texts << page.edit(id)->text();
    return texts;
}

// Counts the pages that show after it is armed: once the visible page ends, none may.
class ShowWatcher : public QObject {
public:
    // Installed on the application object, the filter sees the events of pages created later, to
    // which the test has no pointer.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    // Pages shown on the way to the stage under test are not counted, since the count starts here.
    void arm() { armed = true; }
    int shownAfterArming = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Show && qobject_cast<Page*>(watched))
            ++shownAfterArming;
        // False lets the event go on to its receiver; true would swallow it, and the page would
        // never handle its own show event.
        return false;
    }

private:
    bool armed = false;
};

// The stages of the chain a user can reach, each the page on top.
enum Stage { Title, FirstInput, FirstAnimation, InputAfterBack, AnimationAfterCycle };

// Steps that take a fresh run from the title page to the stage.
void walkTo(ModalScript& script, Stage stage)
{
    // The stages build on one another, so the function queues steps until it reaches the wanted
    // one. InputAfterBack, for example, gets the title, figure and Back steps but not the second
    // Submit. Nothing acts yet: the steps run once the script is started and a modal loop turns.
    if (stage == Title)
        return;
    apptest::continueFromTheTitlePage(script);
    if (stage == FirstInput)
        return;
    apptest::submitTheFigure(script);
    if (stage == FirstAnimation)
        return;
    script.on<quorvel_animation>("first animation page", [](quorvel_animation& page) {
        clickControl(&page, quorvel_animation::IDC_back);
    });
    if (stage == InputAfterBack)
        return;
    // No joint is clicked this time: theWholeRoad checks that the input page after Back still
    // holds the eight clicks and the submitted texts.
    script.on<quorvel1>("input page after Back",
                        [](quorvel1& input) { clickControl(&input, quorvel1::IDC_submit); });
}

}  // namespace

// Each test builds its own application object, queues the steps, starts the script and then calls
// initInstance, which runs the pages' modal loops with the steps inside them. Control comes back
// when the run has ended, and then the script's state is checked.
class RoadTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so a leftover window is
    // reported with the row that left it.
    void cleanup() { verifyNoWindowLeft(); }

    void theWholeRoad()
    {
        CQuorvelApp app;
        ProcessRecords& records = app.records;
        ModalScript script;
        QStringList submitted;
        int frameAtStop = -1;
        // Ticks of a timer of the animation's period, started at Stop: proof that time passed.
        QTimer sinceStop;
        int periodsSinceStop = 0;
        QObject::connect(&sinceStop, &QTimer::timeout, [&] { ++periodsSinceStop; });
        // A failed check inside a step returns from that lambda alone. The click that should end
        // the page is then skipped, and a next step that waits for another page is ended by the
        // watchdog.
        script
            .on<CQuorvelDlg>("title page",
                             [&](CQuorvelDlg& title) {
                                 // Start-up has set the dialog colours for every page.
                                 QCOMPARE(QColor(title.grab().toImage().pixel(3, 3)), QColor(180, 180, 230));
                                 QCOMPARE(records.pageMode, 0);
                                 clickControl(&title, CQuorvelDlg::IDC_continue);
                             })
            .on<quorvel1>(
                "fresh input page",
                [&](quorvel1& input) {
                    // The title page is gone for good; the input page starts from the defaults.
                    QCOMPARE(visibleTopLevelWindows(), 1);
                    QCOMPARE(records.pageMode, 1);
                    QCOMPARE(input.windowTitle(),
                             QStringLiteral("Dimensions of Stephenson III Six-bar Linkages"));
                    QCOMPARE(input.edit(quorvel1::IDC_s3_1)->text(), QStringLiteral("2"));
                    QCOMPARE(records.sketch.clickCount, 0);
                    // Only the title page's system menu has the About item.
                    QVERIFY(input.systemMenu());
                    for (QAction* item : input.systemMenu()->actions())
                        QVERIFY(item->text() != QStringLiteral("&About quorvel..."));

                    for (QPoint joint : Figure)
                        clickAt(input, joint);
                    QCOMPARE(records.sketch.clickCount, 8);
                    // sqrt(30^2 + 50^2), the crank between the first two joints.
                    QVERIFY(input.edit(quorvel1::IDC_s3_1)->text().startsWith(QStringLiteral("58.309")));
                    // Taken before the Submit click, which leads away from this page, and compared
                    // with the fields of the input page that Back opens.
                    submitted = fieldTexts(input);
                    clickControl(&input, quorvel1::IDC_submit);
                })
            .on<quorvel_animation>("animation page",
                                   [&](quorvel_animation& page) {
                                       QCOMPARE(visibleTopLevelWindows(), 1);
                                       QVERIFY(records.model.stepCount > 0);
                                       clickControl(&page, quorvel_animation::IDC_animate);
                                   })
            .then(
                "ticks", [&] { return records.model.currentFrame >= 7; },
                [&] {
                    // A step made with then() is handed no page, and this one waits for a frame
                    // number alone, so the page on top has to be looked up and tested for null.
                    auto* page = topPageOf<quorvel_animation>();
                    QVERIFY(page && page->hasTimer(quorvel_animation::AnimationTimer));
                    clickControl(page, quorvel_animation::IDC_stop);
                    // Read after the Stop click has returned, so this is the frame at which the
                    // linkage must rest.
                    frameAtStop = records.model.currentFrame;
                    // Three ticks take about 3 x 166 = 498 ms. An animation that had not stopped
                    // would have moved on by then and failed the comparison in the next step.
                    sinceStop.start(166);
                })
            .then(
                "stopped", [&] { return periodsSinceStop >= 3; },
                [&] {
                    QCOMPARE(records.model.currentFrame, frameAtStop);
                    clickControl(topPageOf<quorvel_animation>(), quorvel_animation::IDC_help);
                })
            .on<help>("help above the animation page",
                      [&](help& guide) {
                          // Help opens above the animation page, which stays visible, so two
                          // windows are expected here, where a move to the next page leaves one.
                          QCOMPARE(visibleTopLevelWindows(), 2);
                          clickControl(&guide, platform::IDOK);
                      })
            .on<quorvel_animation>(
                "animation page after help",
                [&](quorvel_animation& page) { clickControl(&page, quorvel_animation::IDC_back); })
            .on<quorvel1>("input page after Back",
                          [&](quorvel1& input) {
                              QCOMPARE(visibleTopLevelWindows(), 1);
                              // The mode tells the two visits to the input page apart: 1 when
                              // coming from the title page, 3 after Back.
                              QCOMPARE(records.pageMode, 3);
                              QCOMPARE(fieldTexts(input), submitted);
                              QCOMPARE(records.sketch.clickCount, 8);
                              clickControl(&input, quorvel1::IDC_submit);
                          })
            .on<quorvel_animation>("second animation page",
                                   [&](quorvel_animation& page) { clickControl(&page, IDCANCEL); });
        // Must come before initInstance, which does not return until the pages have ended; the
        // first step's timer fires inside the first modal loop.
        script.start();
        QVERIFY(!app.initInstance());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        // finished() is already true when the last step begins, so it cannot show that the page
        // then closed. A page left open is closed by the watchdog, which sets timedOut().
        QVERIFY(!script.timedOut());
    }

    // Help and F1 above a running animation: the linkage keeps moving behind the help page and is
    // still moving after it closes.
    void helpAboveARunningAnimation()
    {
        CQuorvelApp app;
        LinkageModel& model = app.records.model;
        ModalScript script;
        int frameAtOpen = -1;
        walkTo(script, FirstAnimation);
        script.on<quorvel_animation>("animation page", [&](quorvel_animation& page) {
            clickControl(&page, quorvel_animation::IDC_animate);
            frameAtOpen = model.currentFrame;
            QTest::keyClick(&page, Qt::Key_F1);
        });
        // The starting frame is taken again once help is on top, so just the frames that pass
        // behind it count. If help appears at frame 5, the next step waits for frame 9, the first
        // above 5 + 3.
        script.on<help>("help page from F1", [&](help&) { frameAtOpen = model.currentFrame; })
            .then(
                "ticks behind the help page",
                [&] { return model.currentFrame > frameAtOpen + 3 && topPageOf<help>(); },
                [&] {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    // Now the baseline is the frame at which help was told to close, so the last
                    // wait needs fresh movement with the animation page back on top.
                    frameAtOpen = model.currentFrame;
                })
            .then(
                "still moving",
                [&] { return model.currentFrame > frameAtOpen + 3 && topPageOf<quorvel_animation>(); },
                [&] { QTest::keyClick(topPage(), Qt::Key_Escape); });
        script.start();
        QVERIFY(!app.initInstance());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
    }

    // Five stages times four ways, less the title page's missing Exit, make 19 rows, each run with
    // a fresh application.
    void endingTheVisiblePageEndsTheRun_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("how");
        const struct {
            Stage stage;
            const char* name;
        } stages[] = {{Title, "title"},
                      {FirstInput, "input"},
                      {FirstAnimation, "animation"},
                      {InputAfterBack, "input after Back"},
                      {AnimationAfterCycle, "animation after a cycle"}};
        for (const auto& s : stages) {
            for (const char* how : {"Exit", "Escape", "close box", "Enter"}) {
                if (s.stage == Title && QByteArray(how) == "Exit")
                    continue;  // the title page has no Exit
                QTest::addRow("%s, %s", s.name, how) << int(s.stage) << QString::fromLatin1(how);
            }
        }
    }
    void endingTheVisiblePageEndsTheRun()
    {
        QFETCH(int, stage);
        QFETCH(QString, how);
        CQuorvelApp app;
        ModalScript script;
        ShowWatcher watcher;
        walkTo(script, Stage(stage));
        // The check goes by class, which is the same for both input stages and for both animation
        // stages. What tells them apart is the script's order: walkTo's steps have all been taken
        // before this one is polled.
        const auto stageOnTop = [stage] {
            if (stage == Title)
                return topPageOf<CQuorvelDlg>() != nullptr;
            if (stage == FirstInput || stage == InputAfterBack)
                return topPageOf<quorvel1>() != nullptr;
            return topPageOf<quorvel_animation>() != nullptr;
        };
        script.then("the page to end", stageOnTop, [&] {
            Page* page = topPage();
            // Armed before the page is told to end, because an earlier page could come back and
            // show while the click or key is still being handled.
            watcher.arm();
            if (how == "Exit")
                clickControl(page, IDCANCEL);
            if (how == "Escape")
                QTest::keyClick(page, Qt::Key_Escape);
            if (how == "close box")
                page->close();
            // Enter is held to the same result as the ways that cancel: on an input page it must
            // not lead on to an animation page, which would be shown and counted.
            if (how == "Enter")
                QTest::keyClick(page, Qt::Key_Return);
        });
        script.start();
        QVERIFY(!app.initInstance());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(watcher.shownAfterArming, 0);
    }
};

QUORVEL_GUI_TEST_MAIN(RoadTest)
#include "road_test.moc"
