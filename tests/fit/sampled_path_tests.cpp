// A rocking candidate's sampled path against the curve the animation draws: both walk the crank
// by one rule, so at the search's sample angles the path must be the sweep's rows, limit for
// limit. If they drifted, the fit would place points on branches the drawn curve never reaches.
#include "fit/fit_internal.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct RockerCase {
    const char* what;
    InputSketch sketch;
};

TEST(SampledPath, RockersPathIsTheSweepsRowsAtTheSampleAngles)
{
    const RockerCase cases[] = {
        {"three limits, the path closes on the sweep's last row",
         {8, {0, 340, 293, 112, 106, 265, 352, 291, 87}, {0, 100, 68, 93, 214, 164, 110, 324, 209}, 372}},
        {"five limits",
         {8, {0, 184, 310, 247, 123, 101, 145, 347, 149}, {0, 70, 225, 143, 66, 273, 67, 144, 50}, 372}},
        {"seven limits on a short swing",
         {8, {0, 149, 170, 194, 186, 270, 267, 287, 262}, {0, 85, 168, 202, 58, 191, 91, 176, 202}, 372}},
        {"the sweep passes the start twice",
         {8, {0, 300, 269, 178, 51, 190, 34, 63, 265}, {0, 225, 243, 287, 186, 286, 350, 155, 190}, 372}},
        {"a rocker no full-turn linkage was fitted to",
         {8, {0, 278, 287, 135, 195, 42, 26, 179, 234}, {0, 206, 288, 111, 200, 236, 310, 99, 255}, 372}},
    };
    for (const RockerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DimensionSet d = dimensionsFromSketch(c.sketch);
        auto model = std::make_unique<LinkageModel>();
        assembleModel(*model, d, c.sketch);
        openMotion(*model, OpeningStepPosition);
        model->stepAngle = 360.0 / fit::detail::Samples;
        runSweep(*model);
        const KinematicsSummary motion = analyseKinematics(*model).summary;
        ASSERT_EQ(motion.crank, CrankMotion::Rocker);
        ASSERT_FALSE(motion.limitRows.empty());

        auto path = std::make_unique<fit::detail::SampledPath>();
        ASSERT_EQ(fit::detail::candidatePath(d, branchesFromSketch(c.sketch), fit::detail::Motion::Rocking,
                                             {}, *path),
                  0.0);
        // The last sample closes the path on the first; every one before it is a row, and the
        // walk covers the limit positions the sweep turned back at.
        const int samples = path->count - 1;
        ASSERT_LE(samples, model->stepCount);
        ASSERT_GT(samples, motion.limitRows.front());
        for (int j = 0; j < samples; ++j) {
            EXPECT_NEAR(path->x[j], model->pointX[j][CouplerPointSlot], 1e-9) << "sample " << j;
            EXPECT_NEAR(path->y[j], model->pointY[j][CouplerPointSlot], 1e-9) << "sample " << j;
        }
        EXPECT_EQ(path->x[samples], path->x[0]);
        EXPECT_EQ(path->y[samples], path->y[0]);
    }
}

}  // namespace
