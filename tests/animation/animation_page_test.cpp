// The animation page as a user drives it: what it shows when it opens, the timer and its frames,
// the three trackbars, Animate and Stop, the pan by dragging, Help, Back and the ways to end it.
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "app/help.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "tests/support/gui_kit.h"

using namespace fixtures;
using namespace testkit;
using platform::IDCANCEL;
using platform::IDOK;
using Page = quorvel_animation;

using TickFrames = QList<QPair<int, int>>;  // frame after the n-th tick

namespace {

// The page's client height on this machine: 290 dialog units of 13 / 8 pixels.
constexpr int ClientHeight = 471;
const QPoint DefaultOrigin(ClientHeight / 3, 2 * (ClientHeight / 3));

QPoint thumbOf(Page& page, int id)
{
    platform::Trackbar* bar = page.trackbar(id);
    return bar->mapTo(&page, thumbCentre(*bar));
}

// Where a trackbar's thumb stands at `position`, in the page's coordinates.
QPoint thumbAt(Page& page, int id, int position)
{
    platform::Trackbar* bar = page.trackbar(id);
    return bar->mapTo(&page, thumbCentre(*bar, position));
}

// Takes the thumb with the mouse and drags it to `position`, the button still held.
void dragThumbWithoutRelease(Page& page, int id, int position)
{
    pressAt(page, thumbOf(page, id));
    QTest::mouseMove(page.windowHandle(), thumbAt(page, id, position));
}

// Drags a trackbar's thumb to `position` and lets go: the release makes the trackbar notify the page.
void moveTrackbar(Page& page, int id, int position)
{
    dragThumbWithoutRelease(page, id, position);
    releaseAt(page, thumbAt(page, id, position));
    QCOMPARE(page.trackbar(id)->value(), position);
}

// A key pressed and let go while the trackbar has the keyboard, through the page's window as the
// window system gives it.
void keyOn(Page& page, int id, Qt::Key key)
{
    page.trackbar(id)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.windowHandle(), key);
}

// The view square as the user sees it: the page's grab without the controls beside it.
QImage viewSquare(Page& page) { return page.grab().toImage().copy(0, 0, ClientHeight, ClientHeight); }

// The period the animation timer runs at, or -1 while it does not run.
int timerPeriod(Page& page)
{
    if (!page.hasTimer(Page::AnimationTimer))
        return -1;
    for (QTimer* timer : page.findChildren<QTimer*>())
        if (timer->isActive())
            return timer->interval();
    return -1;
}

QImage seen(Page& page) { return page.grab().toImage(); }

}  // namespace

class AnimationPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessRecords> records;
    std::unique_ptr<ApplicationPages> pages;
    LinkageModel* model = nullptr;
    // Set by run(): while a test acts, the animation timer ticks only when the test says.
    HeldTicks* held = nullptr;

    // One tick of the running animation timer, given now.
    void tick(Page& page) { QVERIFY(held && held->tick(page, Page::AnimationTimer)); }

    enum class Ticks { Given, Real };

    // Runs a new page on the records, acts on it, then ends it with Escape unless the action did.
    // Unless asked for real ticks, the page's timer ticks only through tick(), so frames can be
    // counted however slowly a busy machine runs the test.
    int run(std::function<void(Page&)> action, const DimensionSet& linkage = fullTurn,
            Ticks ticks = Ticks::Given)
    {
        submit(*records, linkage);
        std::unique_ptr<HeldTicks> holding = ticks == Ticks::Given ? std::make_unique<HeldTicks>() : nullptr;
        held = holding.get();
        Page page(*records, *pages);
        ModalScript script;
        script.on<Page>("act on the animation page", [&](Page& p) {
            // Until the window system shows the window, repaints wait, and the tick's could not
            // be seen at once.
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            QVERIFY(QTest::qWaitForWindowActive(&p));
            action(p);
            if (!p.isEnded())
                QTest::keyClick(&p, Qt::Key_Escape);
        });
        script.start();
        const int result = page.doModal();
        held = nullptr;
        if (script.timedOut())
            qWarning("stuck at: %s", qPrintable(script.stuckAt()));
        [&] {
            QVERIFY(!script.timedOut());
            QVERIFY(script.finished());
        }();
        return result;
    }

private slots:
    void init()
    {
        records = std::make_unique<ProcessRecords>();
        pages = std::make_unique<ApplicationPages>(*records);
        model = &records->model;
    }
    void cleanup() { verifyNoWindowLeft(); }

    // What a previous animation page left in the records (its frame, stop, speed, zoom, a pan
    // half done) does not show: the page opens as on fresh records, and Animate starts there.
    void opensAsFreshWhateverThePreviousPageLeft()
    {
        const auto openAndAnimate = [&](QImage& opened, QImage& animated, int& period) {
            run([&](Page& page) {
                opened = seen(page);
                clickControl(page, Page::IDC_animate);
                period = timerPeriod(page);
                tick(page);
                animated = seen(page);
            });
        };
        QImage freshOpened, freshAnimated, staleOpened, staleAnimated;
        int freshPeriod = 0, stalePeriod = 0;
        openAndAnimate(freshOpened, freshAnimated, freshPeriod);

        init();
        ViewState& view = records->view;
        model->currentFrame = 9;
        model->savedFrame = 4;
        model->recomputeRequested = 1;
        model->stepAngle = 2;
        records->savedSpeed = 3;
        view.panActive = 1;
        view.panDX = view.panDY = view.pressX = view.pressY = 6;
        view.zoom = 3;
        view.jointRadius = 9;
        openAndAnimate(staleOpened, staleAnimated, stalePeriod);

        QCOMPARE(stalePeriod, freshPeriod);
        QVERIFY(staleOpened == freshOpened);
        QVERIFY(staleAnimated == freshAnimated);
        QVERIFY(staleAnimated != staleOpened);
    }

    void opensOnStepZeroWithThumbsAtFiftyAndNoTimer()
    {
        records->view.originX = 3;  // a previous page's pan
        run([&](Page& page) {
            QCOMPARE(page.height(), ClientHeight);
            for (const int id : {Page::IDC_SLIDER1, Page::IDC_SLIDER2, Page::IDC_SLIDER3})
                QCOMPARE(page.trackbar(id)->value(), 50);
            QCOMPARE(timerPeriod(page), -1);
            const QImage image = seen(page);
            QCOMPARE(model->stepCount, 360);  // the first paint swept
            QCOMPARE(model->currentFrame, 0);
            QCOMPARE(QPoint(records->view.originX, records->view.originY), DefaultOrigin);
            QVERIFY(showsGroundJoint(image, DefaultOrigin));
            QVERIFY(showsJointCircle(image, jointPixel(*model, records->view, 0, CrankTipSlot)));
            QVERIFY(containsColour(image, TitleArea, TitleGreen));
            // The white square's side is the client height; the page goes on beside it.
            QCOMPARE(pixelAt(image, {ClientHeight - 1, 2}), White);
            QVERIFY(pixelAt(image, {ClientHeight + 1, 2}) != White);
        });
    }

    void everyPictureIsShownAboveTheView()
    {
        run([&](Page& page) {
            const QImage image = seen(page);
            for (const int id : {Page::IDC_back, IDCANCEL, Page::IDC_animate, Page::IDC_stop, Page::IDC_help,
                                 1069, 1070, 1071, 1072, 1073, 1074, 1075}) {
                platform::Picture* picture = page.picture(id);
                QVERIFY2(picture && picture->isVisible(), qPrintable(QString::number(id)));
                const QPixmap shown = picture->pixmap();
                QVERIFY2(!shown.isNull(), qPrintable(QString("picture %1 has no image").arg(id)));
                // The picture's own middle pixel is what the page shows there.
                const QPoint middle(shown.width() / 2, shown.height() / 2);
                QCOMPARE(pixelAt(image, picture->contentsRect().topLeft() + picture->pos() + middle),
                         shown.toImage().pixel(middle) | 0xFF000000u);
            }
        });
    }

    void ticksAdvanceThreeAndWrapToOne_data()
    {
        QTest::addColumn<int>("stepCount");
        QTest::addColumn<TickFrames>("tickAndFrame");
        QTest::newRow("360") << 360 << TickFrames{{1, 3},   {2, 6},     {119, 357}, {120, 1},
                                                  {121, 4}, {239, 358}, {240, 1},   {241, 4}};
        QTest::newRow("10") << 10 << TickFrames{{1, 3}, {2, 6}, {3, 9}, {4, 1}, {5, 4},
                                                {6, 7}, {7, 1}, {8, 4}, {9, 7}, {10, 1}};
        QTest::newRow("3") << 3 << TickFrames{{1, 1}, {2, 1}, {3, 1}};
        QTest::newRow("1") << 1 << TickFrames{{1, 1}, {2, 1}};
    }
    void ticksAdvanceThreeAndWrapToOne()
    {
        QFETCH(int, stepCount);
        QFETCH(TickFrames, tickAndFrame);
        run([&](Page& page) {
            seen(page);  // the first paint sweeps
            clickControl(page, Page::IDC_animate);
            model->stepCount = stepCount;
            int ticks = 0;
            for (const auto& [n, frame] : tickAndFrame) {
                while (ticks < n) {
                    tick(page);
                    ++ticks;
                    QVERIFY(model->currentFrame != 0);
                }
                QCOMPARE(model->currentFrame, frame);
                // Painted within the tick: the crank tip's circle of that step is on the square.
                const QPoint tip
                    = jointPixel(*model, records->view, std::min(frame, stepCount - 1), CrankTipSlot);
                QVERIFY2(showsJointCircle(records->view.surface, tip), qPrintable(QString("tick %1").arg(n)));
            }
            QCOMPARE(model->stepCount, stepCount);  // no tick swept again
        });
    }

    void animateRunsTheTimerWhichMovesTheLinkage()
    {
        run(
            [&](Page& page) {
                clickControl(page, Page::IDC_animate);
                QCOMPARE(timerPeriod(page), 166);
                QTRY_VERIFY_WITH_TIMEOUT(model->currentFrame >= 6, 10000);
                clickControl(page, Page::IDC_stop);
                QCOMPARE(timerPeriod(page), -1);
                const int stopped = model->currentFrame;
                QVERIFY(periodsPass(166));
                QCOMPARE(model->currentFrame, stopped);
                QVERIFY(
                    showsJointCircle(seen(page), jointPixel(*model, records->view, stopped, CrankTipSlot)));
            },
            fullTurn, Ticks::Real);
    }

    void trackbarReleasesApplyTheirFormulas_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("period");
        QTest::addColumn<double>("stepAngle");
        QTest::addColumn<double>("zoom");
        QTest::newRow("0") << 0 << 1000 << 3.0 << 0.25;
        QTest::newRow("10") << 10 << 500 << 7.0 / 3 << 0.29;
        QTest::newRow("30") << 30 << 250 << 1.5 << 0.61;
        QTest::newRow("50") << 50 << 166 << 1.0 << 1.25;
        QTest::newRow("55") << 55 << 166 << 20 / 10.5 - 1 << 1.46;
        QTest::newRow("70") << 70 << 125 << 2.0 / 3 << 2.21;
        QTest::newRow("90") << 90 << 100 << 3.0 / 7 << 3.49;
        QTest::newRow("99") << 99 << 100 << 20 / 14.9 - 1 << 4.1704;
        QTest::newRow("100") << 100 << 90 << 1.0 / 3 << 4.25;
    }
    void trackbarReleasesApplyTheirFormulas()
    {
        QFETCH(int, position);
        QFETCH(int, period);
        QFETCH(double, stepAngle);
        QFETCH(double, zoom);
        run([&](Page& page) {
            moveTrackbar(page, Page::IDC_SLIDER3, position);
            QCOMPARE(records->view.zoom, zoom);
            QCOMPARE(timerPeriod(page), -1);  // the scale leaves the timer alone

            moveTrackbar(page, Page::IDC_SLIDER2, position);
            QCOMPARE(model->stepAngle, stepAngle);
            QCOMPARE(model->recomputeRequested, 1);
            QCOMPARE(timerPeriod(page), 166);  // the step size starts the animation

            moveTrackbar(page, Page::IDC_SLIDER1, position);
            QCOMPARE(timerPeriod(page), period);
        });
    }

    void scaleReleaseRedrawsTheLinkageLarger()
    {
        run([&](Page& page) {
            seen(page);
            const QPoint b50 = jointPixel(*model, records->view, 0, GroundBSlot);
            moveTrackbar(page, Page::IDC_SLIDER3, 60);
            const QImage image = seen(page);
            const QPoint b60 = jointPixel(*model, records->view, 0, GroundBSlot);
            // B's distance from the pivot grows with the zoom: 1.69 / 1.25 of what it was, give or
            // take the truncation of both.
            QVERIFY(std::abs((b60.x() - DefaultOrigin.x()) - (b50.x() - DefaultOrigin.x()) * 1.69 / 1.25)
                    < 3);
            QVERIFY(showsGroundJoint(image, b60));
        });
    }

    // A key that moves a thumb (arrows, Page Up/Down, Home, End) takes effect when it is let go,
    // exactly as a drag of the thumb to the same place does when the mouse lets go: the same
    // period, step, zoom and the same picture after the next tick.
    void keysTakeEffectAsADragsReleaseDoes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("position");
        QTest::newRow("speed Left") << int(Page::IDC_SLIDER1) << Qt::Key_Left << 49;
        QTest::newRow("speed End") << int(Page::IDC_SLIDER1) << Qt::Key_End << 100;
        QTest::newRow("speed Page Down") << int(Page::IDC_SLIDER1) << Qt::Key_PageDown << 30;
        QTest::newRow("step size Home") << int(Page::IDC_SLIDER2) << Qt::Key_Home << 0;
        QTest::newRow("step size Page Up") << int(Page::IDC_SLIDER2) << Qt::Key_PageUp << 70;
        QTest::newRow("step size Left") << int(Page::IDC_SLIDER2) << Qt::Key_Left << 49;
        QTest::newRow("zoom Up") << int(Page::IDC_SLIDER3) << Qt::Key_Up << 51;
        QTest::newRow("zoom Page Down") << int(Page::IDC_SLIDER3) << Qt::Key_PageDown << 30;
        QTest::newRow("zoom End") << int(Page::IDC_SLIDER3) << Qt::Key_End << 100;
    }
    void keysTakeEffectAsADragsReleaseDoes()
    {
        QFETCH(int, id);
        QFETCH(Qt::Key, key);
        QFETCH(int, position);
        struct Outcome {
            int thumb = -1;
            int period = -1;
            double stepAngle = 0;
            double zoom = 0;
            int stepCount = 0;
            QImage view;
        };
        // Animated and one tick on, the change, then the next tick.
        const auto outcomeOf = [&](const std::function<void(Page&)>& change) {
            init();
            Outcome seenAfter;
            run([&](Page& page) {
                clickControl(page, Page::IDC_animate);
                tick(page);
                change(page);
                seenAfter.thumb = page.trackbar(id)->value();
                seenAfter.period = timerPeriod(page);
                tick(page);
                seenAfter.stepAngle = model->stepAngle;
                seenAfter.zoom = records->view.zoom;
                seenAfter.stepCount = model->stepCount;
                seenAfter.view = viewSquare(page);
            });
            return seenAfter;
        };
        const Outcome keyed = outcomeOf([&](Page& page) { keyOn(page, id, key); });
        const Outcome dragged = outcomeOf([&](Page& page) { moveTrackbar(page, id, position); });

        QCOMPARE(keyed.thumb, position);
        QCOMPARE(keyed.period, id == Page::IDC_SLIDER1 ? timerPeriodFor(position) : 166);
        QCOMPARE(keyed.stepAngle, id == Page::IDC_SLIDER2 ? stepAngleFor(position) : 1.0);
        QCOMPARE(keyed.zoom, id == Page::IDC_SLIDER3 ? zoomFor(position) : 1.25);
        QCOMPARE(keyed.thumb, dragged.thumb);
        QCOMPARE(keyed.period, dragged.period);
        QCOMPARE(keyed.stepAngle, dragged.stepAngle);
        QCOMPARE(keyed.zoom, dragged.zoom);
        QCOMPARE(keyed.stepCount, dragged.stepCount);
        QVERIFY(keyed.view == dragged.view);
    }

    // While the mouse holds the thumb, or a key is held down on the trackbar, only the thumb
    // moves: the picture, the step and the speed change when the button or the key lets go.
    void changesWaitForTheRelease_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("speed, dragged") << int(Page::IDC_SLIDER1) << false;
        QTest::newRow("speed, key held") << int(Page::IDC_SLIDER1) << true;
        QTest::newRow("step size, dragged") << int(Page::IDC_SLIDER2) << false;
        QTest::newRow("step size, key held") << int(Page::IDC_SLIDER2) << true;
        QTest::newRow("zoom, dragged") << int(Page::IDC_SLIDER3) << false;
        QTest::newRow("zoom, key held") << int(Page::IDC_SLIDER3) << true;
    }
    void changesWaitForTheRelease()
    {
        QFETCH(int, id);
        QFETCH(bool, byKey);
        const int target = byKey ? 100 : 80;  // End, or a drag to 80
        run([&](Page& page) {
            clickControl(page, Page::IDC_animate);
            tick(page);
            if (byKey) {
                page.trackbar(id)->setFocus(Qt::TabFocusReason);
                QTest::keyPress(page.windowHandle(), Qt::Key_End);
            } else {
                dragThumbWithoutRelease(page, id, target);
            }
            QCOMPARE(page.trackbar(id)->value(), target);
            tick(page);
            QCOMPARE(model->currentFrame, 6);
            QCOMPARE(model->stepCount, 360);  // no sweep with a new step
            QCOMPARE(timerPeriod(page), 166);
            QCOMPARE(records->view.zoom, 1.25);
            const QImage held = viewSquare(page);
            // Frame 6 at the opening zoom.
            QVERIFY(showsJointCircle(held, jointPixel(*model, records->view, 6, CrankTipSlot)));

            if (byKey)
                QTest::keyRelease(page.windowHandle(), Qt::Key_End);
            else
                releaseAt(page, thumbAt(page, id, target));
            if (id == Page::IDC_SLIDER1) {
                QCOMPARE(timerPeriod(page), timerPeriodFor(target));
            } else if (id == Page::IDC_SLIDER2) {
                tick(page);
                QCOMPARE(model->stepAngle, stepAngleFor(target));
                QVERIFY2(model->stepCount > 360, qPrintable(QString::number(model->stepCount)));
            } else {
                QCOMPARE(records->view.zoom, zoomFor(target));
                const QImage zoomed = viewSquare(page);
                QVERIFY(zoomed != held);
                QVERIFY(showsJointCircle(zoomed, jointPixel(*model, records->view, 6, CrankTipSlot)));
            }
        });
    }

    void stopAndAnimateResumeWithTheSavedFrameAndSpeed()
    {
        run([&](Page& page) {
            clickControl(page, Page::IDC_stop);  // stops nothing, saves frame 0
            QCOMPARE(model->savedFrame, 0);
            QCOMPARE(timerPeriod(page), -1);

            clickControl(page, Page::IDC_animate);
            QCOMPARE(timerPeriod(page), 166);
            for (int i = 0; i < 5; ++i)
                tick(page);
            clickControl(page, Page::IDC_stop);
            QCOMPARE(model->savedFrame, 15);
            QCOMPARE(records->savedSpeed, 50);
            QCOMPARE(timerPeriod(page), -1);

            // The speed release runs the animation at once, from where it stands.
            moveTrackbar(page, Page::IDC_SLIDER1, 100);
            QCOMPARE(timerPeriod(page), 90);
            tick(page);
            QCOMPARE(model->currentFrame, 18);

            // Animate goes back to the stopped frame and speed; the thumb stays where it was put.
            clickControl(page, Page::IDC_animate);
            QCOMPARE(model->currentFrame, 15);
            QCOMPARE(page.speedPos, 50);
            QCOMPARE(timerPeriod(page), 166);
            QCOMPARE(page.trackbar(Page::IDC_SLIDER1)->value(), 100);
        });
    }

    void stepSizeReleaseSweepsAgainAtTheSameFraction_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("stepCount");
        QTest::addColumn<int>("frame");
        // Frame 90 of 360 is a quarter turn: three steps past a quarter of the new count.
        QTest::newRow("finest") << 100 << 1081 << 273;
        QTest::newRow("roughest") << 0 << 120 << 33;
    }
    void stepSizeReleaseSweepsAgainAtTheSameFraction()
    {
        QFETCH(int, position);
        QFETCH(int, stepCount);
        QFETCH(int, frame);
        run([&](Page& page) {
            seen(page);
            clickControl(page, Page::IDC_animate);
            for (int i = 0; i < 30; ++i)
                tick(page);
            QCOMPARE(model->currentFrame, 90);
            moveTrackbar(page, Page::IDC_SLIDER2, position);
            QCOMPARE(model->savedFrame, 90);
            QCOMPARE(model->savedStepCount, 360);
            QCOMPARE(model->stepCount, 360);  // nothing swept before the next paint
            tick(page);
            QCOMPARE(model->stepCount, stepCount);
            QCOMPARE(model->currentFrame, frame);
            QCOMPARE(model->recomputeRequested, 0);
        });
    }

    void pressAndReleasePanWhereThePageTakesThePress_data()
    {
        QTest::addColumn<QString>("pressOn");  // "view", "empty", a control id
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("pans");
        QTest::newRow("view") << "view" << QPoint(30, -20) << true;
        QTest::newRow("empty area") << "empty" << QPoint(-100, 40) << true;
        QTest::newRow("label Zoom in") << "1074" << QPoint(-100, 100) << true;
        QTest::newRow("label PAN") << "1075" << QPoint(-120, 150) << true;
        QTest::newRow("Stop picture") << QString::number(Page::IDC_stop) << QPoint(-300, -100) << false;
        QTest::newRow("speed trackbar") << QString::number(Page::IDC_SLIDER1) << QPoint(-300, -100) << false;
    }
    void pressAndReleasePanWhereThePageTakesThePress()
    {
        QFETCH(QString, pressOn);
        QFETCH(QPoint, drag);
        QFETCH(bool, pans);
        run([&](Page& page) {
            seen(page);
            QPoint from(100, 100);
            if (pressOn == "empty")
                from = QPoint(600, 8);
            else if (pressOn != "view")
                from = centreOf(page, pressOn.toInt());
            pressAt(page, from);
            releaseAt(page, from + drag);
            const QImage image = seen(page);
            const QPoint expected = DefaultOrigin + (pans ? drag : QPoint());
            QCOMPARE(QPoint(records->view.originX, records->view.originY), expected);
            QVERIFY(showsGroundJoint(image, expected));
            QCOMPARE(records->view.panActive, pans ? 1 : 0);
        });
    }

    void releaseOverAControlGoesToTheControl_data()
    {
        QTest::addColumn<int>("releaseOn");  // a control id
        QTest::addColumn<bool>("pans");
        QTest::newRow("Back picture") << int(Page::IDC_back) << false;
        QTest::newRow("Animate picture") << int(Page::IDC_animate) << false;
        QTest::newRow("Exit picture") << int(platform::IDCANCEL) << false;
        QTest::newRow("speed trackbar") << int(Page::IDC_SLIDER1) << false;
        QTest::newRow("zoom trackbar") << int(Page::IDC_SLIDER3) << false;
        QTest::newRow("label Fast") << 1070 << true;
    }
    void releaseOverAControlGoesToTheControl()
    {
        QFETCH(int, releaseOn);
        QFETCH(bool, pans);
        run([&](Page& page) {
            seen(page);
            const QPoint from(150, 150);
            const QPoint to = centreOf(page, releaseOn);
            pressAt(page, from);
            releaseAt(page, to);
            const QImage image = seen(page);
            // Over a control nothing pans, and the control, which saw no press, does not act.
            const QPoint expected = DefaultOrigin + (pans ? to - from : QPoint());
            QCOMPARE(QPoint(records->view.originX, records->view.originY), expected);
            QCOMPARE(showsGroundJoint(image, DefaultOrigin), !pans);  // the drag ends far right
            QCOMPARE(QApplication::activeModalWidget(), &page);
            QVERIFY(!page.hasTimer(Page::AnimationTimer));
        });
    }

    void panStaysForLaterFramesAndSweeps()
    {
        run([&](Page& page) {
            seen(page);
            pressAt(page, {200, 200});
            releaseAt(page, {230, 180});
            const QPoint moved = DefaultOrigin + QPoint(30, -20);
            moveTrackbar(page, Page::IDC_SLIDER2, 100);  // the next tick sweeps again
            tick(page);
            tick(page);
            QCOMPARE(model->stepCount, 1081);
            QVERIFY(showsGroundJoint(seen(page), moved));
        });
    }

    void releaseWhosePressWentElsewhereDoesNotPan()
    {
        run([&](Page& page) {
            seen(page);
            // A drag of no length leaves a press point behind.
            pressAt(page, {100, 100});
            releaseAt(page, {100, 100});
            seen(page);
            // The press goes to the Animate picture, the release reaches the page over the view,
            // as when the window system sends it to the window under the cursor.
            QTest::mousePress(page.picture(Page::IDC_animate), Qt::LeftButton, {}, {5, 5});
            QTest::mouseRelease(&page, Qt::LeftButton, {}, {200, 150});
            // And a release with no press at all.
            QTest::mouseRelease(&page, Qt::LeftButton, {}, {300, 50});
            // A press on the page, released outside its client area.
            QTest::mousePress(&page, Qt::LeftButton, {}, {100, 100});
            QTest::mouseRelease(&page, Qt::LeftButton, {}, {-40, 100});
            const QImage image = seen(page);
            QCOMPARE(QPoint(records->view.originX, records->view.originY), DefaultOrigin);
            QVERIFY(showsGroundJoint(image, DefaultOrigin));
        });
    }

    void helpOpensAboveWhileTheAnimationGoesOn_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Help picture") << false;
        QTest::newRow("F1") << true;
    }
    void helpOpensAboveWhileTheAnimationGoesOn()
    {
        QFETCH(bool, byKey);
        bool helpSeen = false;
        run(
            [&](Page& page) {
                clickControl(page, Page::IDC_animate);
                ModalScript inHelp;
                inHelp.on<help>("help is on top", [&](help& box) {
                    helpSeen = true;
                    const int frame = model->currentFrame;
                    QTRY_VERIFY_WITH_TIMEOUT(model->currentFrame >= frame + 6, 10000);
                    QVERIFY(page.hasTimer(Page::AnimationTimer));
                    QTest::keyClick(&box, Qt::Key_Escape);
                });
                inHelp.start();
                if (byKey)
                    QTest::keyClick(&page, Qt::Key_F1);
                else
                    clickControl(page, Page::IDC_help);
                QVERIFY(inHelp.finished());
                QCOMPARE(timerPeriod(page), 166);
                QVERIFY(page.isVisible());
            },
            fullTurn, Ticks::Real);
        QVERIFY(helpSeen);
    }

    void endingThePageStopsTheTimer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Exit picture") << "exit" << IDCANCEL;
        QTest::newRow("Escape") << "escape" << IDCANCEL;
        QTest::newRow("close box") << "close" << IDCANCEL;
        QTest::newRow("Enter") << "enter" << IDOK;
    }
    void endingThePageStopsTheTimer()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        submit(*records, fullTurn);
        Page page(*records, *pages);
        ModalScript script;
        bool ranBeforeTheEnd = false;
        script.on<Page>("animate and end", [&](Page& p) {
            clickControl(p, Page::IDC_animate);
            QVERIFY(p.hasTimer(Page::AnimationTimer));
            QTRY_VERIFY_WITH_TIMEOUT(model->currentFrame != 0, 10000);
            ranBeforeTheEnd = true;
            if (how == "exit")
                clickControl(p, IDCANCEL);
            else if (how == "escape")
                QTest::keyClick(&p, Qt::Key_Escape);
            else if (how == "close")
                p.close();
            else
                QTest::keyClick(&p, Qt::Key_Return);
        });
        script.start();
        QCOMPARE(page.doModal(), result);
        QVERIFY(script.finished());
        QVERIFY(ranBeforeTheEnd);
        QVERIFY(!page.hasTimer(Page::AnimationTimer));
        const int frame = model->currentFrame;
        QVERIFY(periodsPass(166));
        QCOMPARE(model->currentFrame, frame);
    }

    void backStopsAndHandsOverToTheInputPageWithTheSubmittedLinkage()
    {
        submit(*records, fullTurn);
        bool inputSeen = false;
        ModalScript script;
        script
            .on<Page>("animate, then Back",
                      [&](Page& page) {
                          clickControl(page, Page::IDC_animate);
                          QVERIFY(page.fireTimer(Page::AnimationTimer));
                          clickControl(page, Page::IDC_back);
                      })
            .on<quorvel1>("the input page shows the submitted linkage", [&](quorvel1& input) {
                inputSeen = true;
                QCOMPARE(records->pageMode, 3);
                QCOMPARE(input.edit(quorvel1::IDC_s3_1)->text(), QStringLiteral("1"));  // a
                QCOMPARE(input.edit(quorvel1::IDC_s3_2)->text(), QStringLiteral("4"));  // Bx
                QCOMPARE(input.edit(quorvel1::IDC_s3_8)->text(), QStringLiteral("6"));  // Gx
                const int frame = model->currentFrame;
                QVERIFY(periodsPass(166));
                QCOMPARE(model->currentFrame, frame);  // the animation stopped with its page
                QTest::keyClick(&input, Qt::Key_Escape);
            });
        script.start();
        QCOMPARE(platform::PageDriver::run(std::make_unique<Page>(*records, *pages)), IDCANCEL);
        QVERIFY(!script.timedOut());
        QVERIFY(inputSeen);
    }
};

QUORVEL_GUI_TEST_MAIN(AnimationPageTest)
#include "animation_page_test.moc"
