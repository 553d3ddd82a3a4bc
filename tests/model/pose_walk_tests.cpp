// The crank walked pose by pose against the sweep: the same samples, limits and branches as the
// 4,500-row sweep stores, so that a path sampled pose by pose cannot drift from the drawn curve;
// and where a walk ends without the sweep's ends.
#include "model/pose_walk.h"

#include "model/stephenson_layout.h"

#include "linkage_fixtures.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

using namespace fixtures;

namespace {

// A rocker whose clicked figure puts dyads 1 and 3 on the branches that meet limits.
const InputSketch ClickedRocker{8,
                                {0, 278, 287, 135, 195, 42, 26, 179, 234},
                                {0, 206, 288, 111, 200, 236, 310, 99, 255},
                                372};
// The same figure upside down: every branch the other way.
const InputSketch ClickedRockerFlipped{8,
                                       {0, 278, 287, 135, 195, 42, 26, 179, 234},
                                       {0, 166, 84, 261, 172, 136, 62, 273, 117},
                                       372};

struct RockerCase {
    const char* what;
    DimensionSet dimensions;
    InputSketch sketch;
    int stepPosition;
};

const RockerCase Rockers[] = {
    {"defaults", defaults, {}, OpeningStepPosition},
    {"defaults, coarsest step", defaults, {}, 0},
    {"defaults, finest step", defaults, {}, 100},
    {"defaults turned, starting past angle 0", defaultsTurned, {}, OpeningStepPosition},
    {"two dyads meeting limits", dimensionsFromSketch(ClickedRocker), ClickedRocker, 100},
    {"two dyads meeting limits, upside down", dimensionsFromSketch(ClickedRockerFlipped),
     ClickedRockerFlipped, 30},
};

// Every sample of the walk is the sweep's row of the same place, joint for joint and bit for bit,
// with its angle and limit as the sweep recorded them; the walk ends where the sweep ended, on
// the branches the sweep left in the dyad table.
TEST(WalkCrank, SamplesAreTheSweepsRowsAndEndOnItsBranches)
{
    for (const RockerCase& c : Rockers) {
        SCOPED_TRACE(c.what);
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, c.dimensions, c.sketch, c.stepPosition);
        ASSERT_GT(model->stepCount, 1);

        struct Sample {
            std::int32_t angleIndex;
            bool pastLimit;
            StephensonBranches branches;
            Pose pose;
        };
        std::vector<Sample> samples;
        const WalkEnd end = walkCrank(
            c.dimensions, branchesFromSketch(c.sketch), model->stepAngle, WalkEnds{},
            [&](const WalkSample& sample) {
                samples.push_back({sample.angleIndex, sample.pastLimit, sample.branches, sample.pose});
                return true;
            });

        ASSERT_EQ(static_cast<int>(samples.size()), model->stepCount);
        int limits = 0;
        for (int row = 0; row < model->stepCount; ++row) {
            const Sample& sample = samples[static_cast<std::size_t>(row)];
            ASSERT_EQ(sample.angleIndex, model->rowAngleIndex[row]) << "row " << row;
            ASSERT_EQ(sample.pastLimit, model->rowPastLimit[row] != 0) << "row " << row;
            limits += sample.pastLimit ? 1 : 0;
            for (int slot = 0; slot < JointCount; ++slot) {
                ASSERT_EQ(sample.pose.x[slot], model->pointX[row][slot]) << "row " << row << " slot " << slot;
                ASSERT_EQ(sample.pose.y[slot], model->pointY[row][slot]) << "row " << row << " slot " << slot;
            }
            // The branches the sample was reached on are the sides its row shows.
            for (int k = 1; k <= StephensonDyadCount; ++k)
                ASSERT_EQ(sample.branches[static_cast<std::size_t>(k - 1)], sideOfTarget(*model, row, k))
                    << "row " << row << " dyad " << k;
        }
        EXPECT_GT(limits, 0);
        for (int k = 1; k <= StephensonDyadCount; ++k)
            EXPECT_EQ(end.branches[static_cast<std::size_t>(k - 1)], model->dyads[k].branch) << "dyad " << k;
        EXPECT_EQ(end.walk.angleIndex, model->angleIndex);
        EXPECT_EQ(end.walk.direction, model->direction);
        EXPECT_EQ(end.walk.startAngleIndex, model->startAngleIndex);
        EXPECT_EQ(end.walk.startPasses, model->startPasses);
    }
}

// Without the sweep's ends a walk goes on to and fro until the samples, the attempts or the caller
// end it.
TEST(WalkCrank, EndsAtTheSamplesTheAttemptsOrTheCallersWord)
{
    const StephensonBranches unclicked{+1, +1, +1, +1};
    const double step = stepAngleFor(OpeningStepPosition);
    const auto count = [&](const DimensionSet& dimensions, const WalkEnds& ends, int stopAfter) {
        int samples = 0;
        const WalkEnd end = walkCrank(dimensions, unclicked, step, ends,
                                      [&](const WalkSample&) { return ++samples < stopAfter; });
        return std::array<int, 2>{samples, end.walk.angleIndex};
    };
    // The default rocker stores 625 rows in its sweep; without its ends the walk goes on past them.
    EXPECT_EQ(count(defaults, WalkEnds{.maxSamples = 2000, .asTheSweep = false}, INT32_MAX)[0], 2000);
    EXPECT_EQ(count(defaults, WalkEnds{.maxSamples = 2000}, INT32_MAX)[0], 625);
    EXPECT_EQ(count(defaults, WalkEnds{.maxSamples = 2000, .asTheSweep = false}, 7)[0], 7);
    // A linkage that never assembles: only the attempts end it.
    DimensionSet neverAssembles = defaults;
    neverAssembles.b = neverAssembles.c = 0.1;
    EXPECT_EQ(count(neverAssembles, WalkEnds{.maxAttempts = 5000, .asTheSweep = false}, INT32_MAX),
              (std::array<int, 2>{0, 5000}));
    EXPECT_EQ(count(neverAssembles, WalkEnds{}, INT32_MAX), (std::array<int, 2>{0, 360}));
}

}  // namespace
