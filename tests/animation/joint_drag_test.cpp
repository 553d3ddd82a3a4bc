// Dragging joints on the animation page through real events: which dimensions a drag of each joint
// changes, that the frame it leaves is the input page's linkage of the same eight places, and the
// places that are refused.
#include <QAction>
#include <QMenu>
#include <QTest>

#include "animation/frame_renderer.h"
#include "animation/joint_drag.h"
#include "animation/quorvel_animation.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "files/linkage_file.h"
#include "model/kinematics.h"
#include "model/motion.h"
#include "tests/support/fit_points_seen.h"
#include "tests/support/gui_kit.h"

#include <memory>
#include <vector>

using namespace fixtures;
using namespace testkit;
using Page = quorvel_animation;

namespace {

// How many times its length the crank of fixtures::fullTurn is drawn out to make it rock.
constexpr int RockerStretch = 3;

QPoint jointPoint(const ProcessRecords& records, int joint)
{
    return jointInFrame(records.model, records.view, joint).toPoint();
}

// The dimensions, by their names in a linkage file, that differ between two sets.
QStringList changedDimensions(const DimensionSet& before, const DimensionSet& after)
{
    QStringList changed;
    for (const DimensionName& dimension : DimensionNames) {
        if (before.*dimension.value != after.*dimension.value)
            changed << QString::fromLatin1(dimension.name);
    }
    return changed;
}

QAction* dragJointsItem(Page& page)
{
    for (QAction* action : page.systemMenu()->actions()) {
        if (action->text() == QStringLiteral("Drag &joints"))
            return action;
    }
    return nullptr;
}

}  // namespace

class JointDragTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessRecords> records;
    std::unique_ptr<ApplicationPages> pages;

    // Runs a new animation page on the default linkage with "Drag joints" switched on by its
    // shortcut, acts on it, and ends it with Escape. The animation does not run, so the frame
    // stays at its first row unless a drag moves it.
    void run(const std::function<void(Page&)>& action, const DimensionSet& dimensions = DefaultDimensions)
    {
        submit(*records, dimensions);
        Page page(*records, *pages);
        ModalScript script;
        script.on<Page>("drag on the animation page", [&](Page& p) {
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            QVERIFY(QTest::qWaitForWindowActive(&p));
            p.grab();
            QTest::keyClick(p.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            QVERIFY(dragJointsItem(p) && dragJointsItem(p)->isChecked());
            action(p);
            if (!p.isEnded())
                escapeDiscardingWork(p);
        });
        script.start();
        page.doModal();
        QVERIFY(!script.timedOut());
        QVERIFY(script.finished());
    }

private slots:
    void init()
    {
        records = std::make_unique<ProcessRecords>();
        pages = std::make_unique<ApplicationPages>(*records);
    }
    void cleanup() { verifyNoWindowLeft(); }

    void dragOfAJointChangesTheLinksThatMeetThere_data()
    {
        QTest::addColumn<int>("joint");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("1 pivot") << 1 << QPoint(-7, 5) << QStringList{"a", "Bx", "By", "Gx", "Gy"};
        QTest::newRow("2 crank tip") << 2 << QPoint(6, 6) << QStringList{"a", "c", "d"};
        QTest::newRow("3 rocker B tip") << 3 << QPoint(-6, 4) << QStringList{"c", "b", "e"};
        QTest::newRow("4 ground B") << 4 << QPoint(9, -4) << QStringList{"Bx", "By", "b"};
        QTest::newRow("5 triangle apex") << 5 << QPoint(5, -6) << QStringList{"d", "e", "f", "h"};
        QTest::newRow("6 rocker G tip") << 6 << QPoint(-5, -5) << QStringList{"f", "g", "i"};
        QTest::newRow("7 ground G") << 7 << QPoint(8, 8) << QStringList{"Gx", "Gy", "g"};
        QTest::newRow("8 coupler point") << 8 << QPoint(7, -3) << QStringList{"h", "i"};
    }
    void dragOfAJointChangesTheLinksThatMeetThere()
    {
        QFETCH(int, joint);
        QFETCH(QPoint, by);
        QFETCH(QStringList, changed);
        run([&](Page& page) {
            const DimensionSet before = assembledDimensions(records->model);
            const std::uint32_t sweepsBefore = records->model.sweepCount;
            const std::optional<InputSketch> shown = frameSketch(records->model, records->view);
            QVERIFY(shown);
            const QPoint from(shown->clickX[joint], shown->clickY[joint]);
            const QPoint to = from + by;
            pressAt(page, from);
            QTest::mouseMove(page.windowHandle(), from + by / 2);
            QTest::mouseMove(page.windowHandle(), to);
            releaseAt(page, to);
            const DimensionSet after = assembledDimensions(records->model);
            QCOMPARE(changedDimensions(before, after), changed);
            // Each accepted place counts as a sweep of the model's own, whatever model the drag
            // swept it in: the views that follow the count (the Kinematics window, the fit's
            // distance) never take the new rows for the ones they drew.
            QVERIFY(records->model.sweepCount > sweepsBefore);

            // The input page's linkage of the same eight places, at the frame's scale: its
            // dimensions from the places, its branches from the sketch, swept as Submit does.
            InputSketch places = *shown;
            places.clickX[joint] = to.x();
            places.clickY[joint] = to.y();
            const DimensionSet clicked = dimensionsFromSketch(places);
            DimensionSet expected = after;
            for (const QString& name : changed) {
                for (const DimensionName& dimension : DimensionNames) {
                    if (name == QLatin1String(dimension.name))
                        expected.*dimension.value = clicked.*dimension.value / records->view.pixelScale;
                }
            }
            QCOMPARE(changedDimensions(expected, after), QStringList{});
            auto input = std::make_unique<LinkageModel>();
            sweepLinkage(*input, expected, places, page.stepPos);
            for (int k = 1; k <= records->model.dyadCount; ++k)
                QCOMPARE(records->model.dyads[k].branch, input->dyads[k].branch);
            QCOMPARE(records->model.stepCount, input->stepCount);

            // Each joint of the frame on show stands where the eight places put it, within the
            // sweep's step and the pixel the places were rounded to.
            const QImage seen = page.grab().toImage();
            for (int k = 1; k <= JointCount; ++k) {
                const QPoint at = jointPoint(*records, k);
                const QPoint place(places.clickX[k], places.clickY[k]);
                QVERIFY2((at - place).manhattanLength() <= 4,
                         qPrintable(QStringLiteral("joint %1 at %2,%3, placed at %4,%5")
                                        .arg(k)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(place.x())
                                        .arg(place.y())));
            }
            QVERIFY(showsGroundJoint(seen, jointPoint(*records, 4)));
            QVERIFY(showsGroundJoint(seen, jointPoint(*records, 7)));
        });
    }

    void placeThatCannotAssembleIsRefusedAndTheLinkageStays_data()
    {
        QTest::addColumn<int>("joint");
        QTest::addColumn<int>("onto");
        QTest::addColumn<QPoint>("beside");
        QTest::addColumn<QString>("said");
        QTest::newRow("crank tip onto the pivot") << 2 << 1 << QPoint() << "Joint 2 cannot lie on joint 1.";
        QTest::newRow("rocker tip onto ground B") << 3 << 4 << QPoint() << "Joint 3 cannot lie on joint 4.";
        QTest::newRow("ground B onto the pivot") << 4 << 1 << QPoint() << "Joint 4 cannot lie on joint 1.";
        QTest::newRow("coupler point onto the apex")
            << 8 << 5 << QPoint() << "Joint 8 cannot lie on joint 5.";
        // A link a pixel long: the crank would be a dot and the curve would vanish.
        QTest::newRow("crank tip beside the pivot")
            << 2 << 1 << QPoint(1, -1) << "Joint 2 cannot go within a pixel of joint 1.";
        QTest::newRow("coupler point beside the apex")
            << 8 << 5 << QPoint(0, 1) << "Joint 8 cannot go within a pixel of joint 5.";
    }
    void placeThatCannotAssembleIsRefusedAndTheLinkageStays()
    {
        QFETCH(int, joint);
        QFETCH(int, onto);
        QFETCH(QPoint, beside);
        QFETCH(QString, said);
        run([&](Page& page) {
            const DimensionSet before = assembledDimensions(records->model);
            const QImage frameBefore = records->view.surface.copy();
            const QPoint from = jointPoint(*records, joint);
            const QPoint target = jointPoint(*records, onto) + beside;
            pressAt(page, from);
            QTest::mouseMove(page.windowHandle(), target);
            const QImage seen = page.grab().toImage();
            QCOMPARE(changedDimensions(before, assembledDimensions(records->model)), QStringList{});
            QCOMPARE(records->view.surface, frameBefore);
            // The page says why, in red along the foot of the view square.
            const int height = records->view.viewHeight;
            QVERIFY(containsColour(seen, QRect(8, height - 24, 200, 20), 0xFFC80000));
            QCOMPARE(page.dragRefusal(), said);
            releaseAt(page, target);
            QCOMPARE(changedDimensions(before, assembledDimensions(records->model)), QStringList{});
        });
    }

    // A crank that turns fully, made longer by a drag of its tip, rocks: the drag is taken and the
    // page warns in orange at the foot of the view; a short drag back that turns it fully again
    // takes the warning away, and the next press starts without one.
    void dragThatTurnsTheCrankIntoARockerIsWarned()
    {
        run(
            [&](Page& page) {
                const QPoint pivot = jointPoint(*records, 1);
                const QPoint from = jointPoint(*records, 2);
                const QPoint longer = pivot + (from - pivot) * RockerStretch;
                pressAt(page, from);
                QTest::mouseMove(page.windowHandle(), (from + longer) / 2);
                QTest::mouseMove(page.windowHandle(), longer);
                QImage seen = page.grab().toImage();
                QCOMPARE(crankMotion(records->model), CrankMotion::Rocker);
                QCOMPARE(page.dragRefusal(), QString());
                QCOMPARE(page.dragWarning(), QStringLiteral("The crank no longer turns fully: it rocks."));
                const QRect foot(8, records->view.viewHeight - 24, 200, 20);
                QVERIFY(containsColour(seen, foot, 0xFFBE5A00));

                QTest::mouseMove(page.windowHandle(), from + QPoint(1, 0));
                seen = page.grab().toImage();
                QCOMPARE(crankMotion(records->model), CrankMotion::FullTurn);
                QCOMPARE(page.dragWarning(), QString());
                QVERIFY(!containsColour(seen, foot, 0xFFBE5A00));
                QTest::mouseMove(page.windowHandle(), longer);
                releaseAt(page, longer);
                QCOMPARE(page.dragWarning(), QStringLiteral("The crank no longer turns fully: it rocks."));
                pressAt(page, QPoint(20, 20));
                QCOMPARE(page.dragWarning(), QString());
                releaseAt(page, QPoint(20, 20));
            },
            fullTurn);
    }

    // J chooses joint 5 after joints 1 to 4; three presses of Right and one of Shift+Down held
    // down and let go move it 3 and 10 pixels; one Undo takes the whole move back.
    void keysChooseAJointAndMoveItAsOneStep()
    {
        run([&](Page& page) {
            const DimensionSet before = assembledDimensions(records->model);
            const QPoint from = jointPoint(*records, 5);
            for (int k = 1; k <= 5; ++k)
                QTest::keyClick(page.windowHandle(), Qt::Key_J);
            for (int k = 0; k < 3; ++k)
                QTest::keyPress(page.windowHandle(), Qt::Key_Right);
            QTest::keyRelease(page.windowHandle(), Qt::Key_Right);
            QTest::keyClick(page.windowHandle(), Qt::Key_Down, Qt::ShiftModifier);
            page.grab();
            QCOMPARE(changedDimensions(before, assembledDimensions(records->model)),
                     (QStringList{"d", "e", "f", "h"}));
            const QPoint moved = jointPoint(*records, 5) - from;
            QVERIFY2((moved - QPoint(3, 10)).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("moved by %1,%2").arg(moved.x()).arg(moved.y())));
            QTest::keyClick(page.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            const DimensionSet afterRight = assembledDimensions(records->model);
            QCOMPARE(changedDimensions(before, afterRight), (QStringList{"d", "e", "f", "h"}));
            QTest::keyClick(page.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(changedDimensions(before, assembledDimensions(records->model)), QStringList{});
        });
    }

    // Points of a fit, as Use leaves them in the records: crosses where the frame puts them, on
    // the curve here, so the figure is 0. Dragging joint 1 moves the linkage under them but not
    // them, and the figure grows; a pan moves them with the frame; Undo puts them back.
    void fitPointsStayInViewWithTheirFigure()
    {
        auto swept = std::make_unique<LinkageModel>();
        sweepLinkage(*swept, DefaultDimensions, records->sketch, OpeningStepPosition);
        for (const int row : {10, 100, 200})
            records->fitPoints.push_back(
                {swept->pointX[row][CouplerPointSlot], swept->pointY[row][CouplerPointSlot]});
        const std::vector<FitPoint> given = records->fitPoints;
        run([&](Page& page) {
            QImage seen = page.grab().toImage();
            for (const FitPoint& p : records->fitPoints)
                QVERIFY(crossAt(seen, records->view, p));
            QCOMPARE(page.fitPointsDistance(), 0.0);

            const QPoint pivot = jointPoint(*records, 1);
            const QPoint firstCross(int(records->view.pixelScale * given[0].x + records->view.originX),
                                    int(-records->view.pixelScale * given[0].y + records->view.originY));
            pressAt(page, pivot);
            QTest::mouseMove(page.windowHandle(), pivot + QPoint(15, 10));
            releaseAt(page, pivot + QPoint(15, 10));
            seen = page.grab().toImage();
            QCOMPARE(QPoint(records->view.originX, records->view.originY), pivot + QPoint(15, 10));
            for (const FitPoint& p : records->fitPoints)
                QVERIFY(crossAt(seen, records->view, p));
            const FitPoint& first = records->fitPoints[0];
            QCOMPARE(QPoint(int(records->view.pixelScale * first.x + records->view.originX),
                            int(-records->view.pixelScale * first.y + records->view.originY)),
                     firstCross);
            QVERIFY(page.fitPointsDistance() > 0.1);

            QTest::keyClick(page.windowHandle(), Qt::Key_D, Qt::ControlModifier);  // pans again
            drag(page, {60, 60}, {90, 40});
            seen = page.grab().toImage();
            for (const FitPoint& p : records->fitPoints)
                QVERIFY(crossAt(seen, records->view, p));

            QTest::keyClick(page.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            seen = page.grab().toImage();
            QCOMPARE(records->fitPoints.size(), given.size());
            for (std::size_t k = 0; k < given.size(); ++k) {
                QCOMPARE(records->fitPoints[k].x, given[k].x);
                QCOMPARE(records->fitPoints[k].y, given[k].y);
                QVERIFY(crossAt(seen, records->view, given[k]));
            }
            QCOMPARE(page.fitPointsDistance(), 0.0);
        });
    }

    // Let go over the Stop picture, a drag ends all the same: the pointer moving on afterwards,
    // with no button held, leaves the joint where the drag put it.
    void dragReleasedOverAControlEnds()
    {
        run([&](Page& page) {
            const QPoint from = jointPoint(*records, 8);
            pressAt(page, from);
            QTest::mouseMove(page.windowHandle(), from + QPoint(6, -4));
            const QPoint stop = centreOf(page, Page::IDC_stop);
            QTest::mouseMove(page.windowHandle(), stop);
            releaseAt(page, stop);
            const DimensionSet dragged = assembledDimensions(records->model);
            QTest::mouseMove(page.windowHandle(), from + QPoint(-20, 20));
            QTest::mouseMove(page.windowHandle(), from + QPoint(-25, 25));
            page.grab();
            QCOMPARE(changedDimensions(dragged, assembledDimensions(records->model)), QStringList{});
            QVERIFY(!page.hasTimer(Page::AnimationTimer));
        });
    }

    void withDragJointsOffAPressOnAJointPans()
    {
        submit(*records, DefaultDimensions);
        Page page(*records, *pages);
        ModalScript script;
        script.on<Page>("press on a joint", [&](Page& p) {
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            p.grab();
            const DimensionSet before = assembledDimensions(records->model);
            const QPoint origin(records->view.originX, records->view.originY);
            const QPoint from = jointPoint(*records, 5);
            drag(p, from, from + QPoint(20, 10));
            p.grab();
            QCOMPARE(QPoint(records->view.originX, records->view.originY), origin + QPoint(20, 10));
            QCOMPARE(changedDimensions(before, assembledDimensions(records->model)), QStringList{});
            QTest::keyClick(&p, Qt::Key_Escape);
        });
        script.start();
        page.doModal();
        QVERIFY(script.finished());
    }
};

QUORVEL_GUI_TEST_MAIN(JointDragTest)
#include "joint_drag_test.moc"
