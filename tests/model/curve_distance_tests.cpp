// The distance from points to the drawn coupler curve: the join from the last row to the first
// counts only on a closed curve, and the measure holds at any scale.
#include "linkage_fixtures.h"
#include "model/curve_distance.h"
#include "model/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CurveDistance, MeasuresToWhatIsDrawnAtAnyScale)
{
    for (const double scale : {1.0, 1e-300, 1e300}) {
        SCOPED_TRACE(scale);
        const auto at = [&](double x, double y) { return CurvePoint{x * scale, y * scale}; };
        // Rows round a unit square; the point halfway along the join from the last row to the first.
        DrawnCurve curve{{at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, false};
        const std::vector<CurvePoint> points{at(0, 0.5), at(1, 0.5)};
        std::vector<std::size_t> segments;
        struct {
            bool closed;
            double max, rms;
        } const cases[] = {{false, 0.5, std::sqrt(0.125)}, {true, 0, 0}};
        for (const auto& c : cases) {
            curve.closed = c.closed;
            const CurveDistance distance = distanceToCurve(points, curve, &segments);
            EXPECT_NEAR(distance.max / scale, c.max, 1e-12);
            EXPECT_NEAR(distance.rms / scale, c.rms, 1e-12);
            // Its place along the loop is the join's, drawn or not.
            EXPECT_EQ(segments, (std::vector<std::size_t>{3, 1}));
        }
    }
    // A single row is drawn as its point.
    EXPECT_EQ(distanceToCurve({{3, 4}}, DrawnCurve{{{0, 0}}, false}).max, 5);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(distanceToCurve({}, DrawnCurve{{{0, 0}}, true}).max, inf);
    EXPECT_EQ(distanceToCurve({{0, 0}}, DrawnCurve{}).rms, inf);
}

TEST(CurveDistance, TheDrawnCurveIsTheSweptCouplerRowsClosedAsTheFrameClosesThem)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, fixtures::defaults, InputSketch{}, 50);
    ASSERT_GT(solvedSteps(*model), 0);
    const DrawnCurve curve = drawnCouplerCurve(*model, 2, -3);
    ASSERT_EQ(curve.points.size(), static_cast<std::size_t>(solvedSteps(*model)));
    EXPECT_EQ(curve.closed, curveClosed(*model));
    const std::size_t last = curve.points.size() - 1;
    EXPECT_EQ(curve.points[last].x, model->pointX[last][CouplerPointSlot] + 2);
    EXPECT_EQ(curve.points[last].y, model->pointY[last][CouplerPointSlot] - 3);
}
