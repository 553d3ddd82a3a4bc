// The page's "Largest distance from the curve to the points" over a fitted linkage is the fit's
// own error_max for the same linkage and points, on a closed curve and on an open one.
#include "animation/fit_points.h"
#include "fit/path_fit.h"
#include "model/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

struct Clicked {
    InputSketch sketch{};
    DimensionSet dimensions{};
};

// Random clicks, from a fixed seed, until the linkage sweeps a curve of at least a hundred rows at
// the fit's step size that closes or not as asked.
Clicked clickedWith(bool closed, LinkageModel& model)
{
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> pixel(20, 352);
    for (;;) {
        Clicked linkage;
        linkage.sketch.clickCount = JointCount;
        linkage.sketch.inputAreaSize = fit::FitSketchSize;
        for (int joint = 1; joint <= JointCount; ++joint) {
            linkage.sketch.clickX[joint] = pixel(random);
            linkage.sketch.clickY[joint] = pixel(random);
        }
        linkage.dimensions = dimensionsFromSketch(linkage.sketch);
        sweepLinkage(model, linkage.dimensions, linkage.sketch, fit::JudgingStepPosition);
        if (solvedSteps(model) >= 100 && curveClosed(model) == closed)
            return linkage;
    }
}

}  // namespace

TEST(FitDistance, ThePagesFigureIsTheFitsErrorMax)
{
    constexpr double OriginX = 40, OriginY = -25;
    auto model = std::make_unique<LinkageModel>();
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        const Clicked linkage = clickedWith(closed, *model);
        const int last = solvedSteps(*model) - 1;
        const auto row = [&](int k) {
            return FitPoint{model->pointX[k][CouplerPointSlot], model->pointY[k][CouplerPointSlot]};
        };
        // Halfway along the join from the last row back to the first (on the curve only where the
        // frame draws that join), a row, and a point off the curve.
        const std::vector<FitPoint> onPage{
            {(row(last).x + row(0).x) / 2, (row(last).y + row(0).y) / 2}, row(last / 3), {3, 4}};
        std::vector<fit::TargetPoint> fitted;
        for (const FitPoint& p : onPage)
            fitted.push_back({p.x + OriginX, p.y + OriginY});

        const double page = largestCurveDistance(*model, onPage);
        const fit::FitAnswer answer = fit::measureAnswer(fitted, linkage.dimensions, linkage.sketch, OriginX,
                                                         OriginY, fit::Requirements::relaxed());
        EXPECT_NEAR(page, answer.errorMax, 1e-12 * answer.errorMax);
        const double join = largestCurveDistance(*model, {onPage[0]});
        if (closed) {
            EXPECT_LT(join, 1e-9);
        }
        EXPECT_NEAR(
            join,
            fit::distanceToDrawnCurve({fitted[0]}, linkage.dimensions, linkage.sketch, OriginX, OriginY).max,
            1e-9);
    }
}
