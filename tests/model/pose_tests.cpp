// A single pose against the sweep's rows: the same joints at the same crank angle, on every branch
// the sweep passes through, and no pose where the sweep finds the linkage cannot close.
#include "linkage_fixtures.h"
#include "model/pose.h"

using namespace fixtures;

namespace {

StephensonBranches branchesOf(const LinkageModel& model)
{
    return {model.dyads[1].branch, model.dyads[2].branch, model.dyads[3].branch, model.dyads[4].branch};
}

// Replays a sweep attempt by attempt: each stored row equals the pose at that row's crank angle
// with the branches the sweep held for it, bit for bit.
void expectPosesEqualRows(const DimensionSet& dimensions, const InputSketch& sketch)
{
    auto model = assembled(dimensions, finestStep, sketch);
    model->passExponent = 2;
    runSweep(*model);
    ASSERT_GT(model->stepCount, 100);
    // The branches at each row: start from the assembled ones and follow the sweep's flips, read
    // back from the row itself through the sides of its dyads.
    for (int row = 0; row < model->stepCount; ++row) {
        StephensonBranches branches{};
        for (int k = 1; k <= 4; ++k)
            branches[k - 1] = sideOfTarget(*model, row, k);
        const double theta = std::atan2(model->pointY[row][CrankTipSlot], model->pointX[row][CrankTipSlot]);
        Pose pose{};
        ASSERT_TRUE(solvePose(dimensions, branches, theta, pose)) << "row " << row;
        for (int slot = 0; slot < JointCount; ++slot) {
            ASSERT_NEAR(pose.x[slot], model->pointX[row][slot], 1e-9) << "row " << row << " slot " << slot;
            ASSERT_NEAR(pose.y[slot], model->pointY[row][slot], 1e-9) << "row " << row << " slot " << slot;
        }
    }
}

TEST(Pose, EqualsTheSweptRowsOfAFullTurnAndOfARocker)
{
    expectPosesEqualRows(fullTurn, {});
    expectPosesEqualRows(defaults, {});
}

TEST(Pose, AtTheSweepsOwnAngleIsTheRowBitForBit)
{
    auto model = assembled(fullTurn, finestStep);
    model->passExponent = 2;
    runSweep(*model);
    const StephensonBranches branches = branchesOf(*model);
    for (int row : {0, 1, 357, 1080}) {
        Pose pose{};
        ASSERT_TRUE(solvePose(fullTurn, branches, row * finestStep * degToRad, pose));
        for (int slot = 0; slot < JointCount; ++slot) {
            EXPECT_EQ(pose.x[slot], model->pointX[row][slot]) << "row " << row << " slot " << slot;
            EXPECT_EQ(pose.y[slot], model->pointY[row][slot]) << "row " << row << " slot " << slot;
        }
    }
}

TEST(Pose, FailsWhereADyadCannotClose)
{
    // The default linkage's dyad 1 closes only within about 110.5 degrees of the x axis.
    Pose pose{};
    EXPECT_TRUE(solvePose(defaults, {1, 1, 1, 1}, 100 * degToRad, pose));
    EXPECT_FALSE(solvePose(defaults, {1, 1, 1, 1}, 120 * degToRad, pose));
    DimensionSet broken = fullTurn;
    broken.c = 0;  // c, d, e no longer close a triangle
    broken.d = 1;
    EXPECT_FALSE(solvePose(broken, {1, 1, 1, 1}, 0.0, pose));
}

TEST(Pose, NamesTheDyadThatCannotClose)
{
    DimensionSet triangle = fullTurn;  // c, d, e no longer close a triangle
    triangle.e = triangle.c + triangle.d + 1;
    DimensionSet shortToG = fullTurn;  // f and g cannot reach from joint 5 to G
    shortToG.f = shortToG.g = 0.1;
    const struct {
        const char* what;
        DimensionSet dimensions;
        double degrees;
        int unclosed;
    } cases[] = {
        {"closes", defaults, 100, -1},
        {"crank past the rocker's limit", defaults, 120, 0},
        {"no rigid triangle", triangle, 0, 1},
        {"links too short for G", shortToG, 0, 2},
    };
    for (const auto& c : cases) {
        Pose pose{};
        EXPECT_EQ(firstUnclosedDyad(c.dimensions, {1, 1, 1, 1}, c.degrees * degToRad, pose), c.unclosed)
            << c.what;
        EXPECT_EQ(solvePose(c.dimensions, {1, 1, 1, 1}, c.degrees * degToRad, pose), c.unclosed < 0)
            << c.what;
    }
}

TEST(Pose, BranchesFromASketchAreTheAssembledOnes)
{
    const InputSketch sketch{
        8, {0, 50, 80, 180, 200, 120, 230, 300, 170}, {0, 100, 150, 180, 100, 250, 260, 100, 340}, 372};
    auto model = assembled(DefaultDimensions, 1.0, sketch);
    EXPECT_EQ(branchesFromSketch(sketch), branchesOf(*model));
    EXPECT_EQ(branchesFromSketch(InputSketch{}), (StephensonBranches{1, 1, 1, 1}));
}

}  // namespace
