// A view that frames what it shows, driven by real keys on the offscreen animation page: a fitted
// linkage of any size the fit accepts opens with its linkage, curve and points in view and its
// largest distance measured; Frame all (F) brings a panned-away motion back; Undo puts back the
// view that went with each step, also for a linkage the page never showed.
#include <QTest>

#include "animation/fit_points.h"
#include "animation/quorvel_animation.h"
#include "animation/session.h"
#include "animation_fixtures.h"
#include "app/application_pages.h"
#include "model/motion.h"
#include "tests/support/fit_points_seen.h"
#include "tests/support/gui_kit.h"

#include <memory>
#include <vector>

using namespace fixtures;
using namespace testkit;
using Page = quorvel_animation;

namespace {

DimensionSet scaled(DimensionSet dimensions, double by)
{
    for (const DimensionName& dimension : DimensionNames)
        dimensions.*dimension.value *= by;
    return dimensions;
}

// Twelve points along the coupler curve of `dimensions`, each `shift` above it: the points of a
// fit the linkage came from, as Use leaves them.
std::vector<FitPoint> pointsAbove(const DimensionSet& dimensions, double shift)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, InputSketch{}, OpeningStepPosition);
    const int rows = solvedSteps(*model);
    std::vector<FitPoint> points;
    for (int k = 0; k < 12; ++k) {
        const int row = k * rows / 12;
        points.push_back(
            {model->pointX[row][CouplerPointSlot], model->pointY[row][CouplerPointSlot] + shift});
    }
    return points;
}

// The linkage in blue and its curve in red somewhere on the view square.
bool showsLinkageAndCurve(const QImage& seen, const ViewState& view)
{
    const QRect square(0, 0, view.viewWidth, view.viewHeight);
    return containsColour(seen, square, Blue) && containsColour(seen, square, Red);
}

}  // namespace

class ViewFramingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessRecords> records;
    std::unique_ptr<ApplicationPages> pages;

private slots:
    void init()
    {
        records = std::make_unique<ProcessRecords>();
        pages = std::make_unique<ApplicationPages>(*records);
    }
    void cleanup() { verifyNoWindowLeft(); }

    // The default linkage at the sizes a fit may give it, with its fit's points 40 of its units
    // above its curve: out of the view a typed linkage would get, so the page frames them in.
    void fittedLinkageOpensFramedAtAnySize_data()
    {
        QTest::addColumn<double>("size");
        QTest::newRow("1") << 1.0;
        QTest::newRow("3e154") << 3e154;
        QTest::newRow("3e-160") << 3e-160;
        QTest::newRow("1e-300") << 1e-300;
    }
    void fittedLinkageOpensFramedAtAnySize()
    {
        QFETCH(double, size);
        const double shift = 40 * size;
        const DimensionSet dimensions = scaled(DefaultDimensions, size);
        records->fitPoints = pointsAbove(dimensions, shift);
        submit(*records, dimensions);
        Page page(*records, *pages);
        runPage(page, [&](Page& shown) {
            const QImage seen = shown.grab().toImage();
            QVERIFY(showsLinkageAndCurve(seen, records->view));
            QVERIFY(motionFitsView(records->model, records->view, records->fitPoints));
            for (const FitPoint& p : records->fitPoints)
                QVERIFY(crossAt(seen, records->view, p));
            // Measured in the linkage's own size: at most the shift, and not lost to rounding.
            const double distance = shown.fitPointsDistance();
            QVERIFY2(distance > 0.5 * shift && distance <= shift * (1 + 1e-9),
                     qPrintable(QStringLiteral("%1 for a shift of %2").arg(distance).arg(shift)));
        });
    }

    // Panned far off, the motion comes back whole with F.
    void frameAllBringsThePannedMotionBack()
    {
        submit(*records, DefaultDimensions);
        Page page(*records, *pages);
        runPage(page, [&](Page& shown) {
            shown.grab();
            // Down and right, so that the corner stays white and the view is not renewed.
            drag(shown, {50, 50}, {350, 350});
            drag(shown, {50, 50}, {350, 350});
            QImage seen = shown.grab().toImage();
            QVERIFY(!motionFitsView(records->model, records->view, {}));
            QTest::keyClick(shown.windowHandle(), Qt::Key_F);
            seen = shown.grab().toImage();
            QVERIFY(motionFitsView(records->model, records->view, {}));
            QVERIFY(showsLinkageAndCurve(seen, records->view));
            // The ground joints where the framed view puts them.
            const QPoint pivot(records->view.originX, records->view.originY);
            QVERIFY(showsGroundJoint(seen, pivot));
        });
    }

    // A drag on the default view, then a pan and Frame all: Undo puts back the view the drag
    // started on, scale and place, not the framed one; the fit before it, undone on this page,
    // shows the linkage before the fit as a Submit would, not at the fitted linkage's scale.
    void undoRestoresTheViewOfEachStep()
    {
        const DimensionSet fitted = scaled(DefaultDimensions, 1e-3);
        LinkageState before{DefaultDimensions, {}, {}};
        LinkageState after{fitted, {}, pointsAbove(fitted, 1e-5)};
        records->history.record(QStringLiteral("Fit to points"), before, after);
        records->fitPoints = after.fitPoints;
        submit(*records, fitted);
        Page page(*records, *pages);
        runPage(page, [&](Page& shown) {
            shown.grab();
            QVERIFY(showsLinkageAndCurve(shown.grab().toImage(), records->view));
            const double fittedUnit = records->view.unitLength;
            const QPoint fittedOrigin(records->view.originX, records->view.originY);

            QTest::keyClick(shown.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            const QPoint joint8 = jointInFrame(records->model, records->view, 8).toPoint();
            drag(shown, joint8, joint8 + QPoint(5, -3));
            QTest::keyClick(shown.windowHandle(), Qt::Key_D, Qt::ControlModifier);
            drag(shown, {300, 300}, {200, 250});
            QTest::keyClick(shown.windowHandle(), Qt::Key_F);
            shown.grab();

            QTest::keyClick(shown.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            shown.grab();
            QCOMPARE(records->view.unitLength, fittedUnit);
            QCOMPARE(QPoint(records->view.originX, records->view.originY), fittedOrigin);

            // Back past the fit: the default linkage in the view a Submit gives it.
            QTest::keyClick(shown.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
            const QImage seen = shown.grab().toImage();
            QCOMPARE(assembledDimensions(records->model).a, DefaultDimensions.a);
            ViewState submitted = records->view;
            ::openAnimation(records->model, submitted);
            QCOMPARE(records->view.unitLength, submitted.unitLength);
            QVERIFY(showsLinkageAndCurve(seen, records->view));
            QVERIFY(motionFitsView(records->model, records->view, {}));
        });
    }
};

QUORVEL_GUI_TEST_MAIN(ViewFramingTest)
#include "view_framing_test.moc"
