// Assembly of the Stephenson III: what it writes, what it leaves alone, and the branches it takes
// from the clicked sketch.
#include "linkage_fixtures.h"

#include <climits>
#include <random>

using namespace fixtures;

namespace {

// The joint slot of each figure joint 1 to 8.
constexpr int slotOfJoint[9] = {-1, 0, 1, 3, 2, 4, 6, 5, 7};

TEST(Assembly, WritesCrankGroundRowsAndTheFourDyads)
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, defaults, InputSketch{});

    EXPECT_EQ(model->passExponent, 2);
    EXPECT_EQ(model->crankLength, 2);
    EXPECT_EQ(model->dyadCount, 4);
    for (int row : {0, 1, MaxSteps / 2, MaxSteps - 1}) {
        EXPECT_EQ(model->pointX[row][GroundBSlot], 5);
        EXPECT_EQ(model->pointY[row][GroundBSlot], 0);
        EXPECT_EQ(model->pointX[row][GroundGSlot], 7);
        EXPECT_EQ(model->pointY[row][GroundGSlot], 2);
        EXPECT_EQ(model->pointX[row][PivotSlot], 0);
        EXPECT_EQ(model->pointY[row][PivotSlot], 0);
    }
    struct Expected {
        int first, second, target;
        double firstLength, secondLength;
    };
    // Lengths: c, b; d, e; f, g; h, i.
    const Expected table[] = {{1, 2, 3, 3, 3}, {1, 3, 4, 3, 1}, {4, 5, 6, 2, 3}, {4, 6, 7, 3, 3}};
    for (int k = 1; k <= 4; ++k) {
        const Dyad& dyad = model->dyads[k];
        const Expected& e = table[k - 1];
        EXPECT_EQ(dyad.firstPoint, e.first) << "dyad " << k;
        EXPECT_EQ(dyad.secondPoint, e.second) << "dyad " << k;
        EXPECT_EQ(dyad.targetPoint, e.target) << "dyad " << k;
        EXPECT_EQ(dyad.firstLength, e.firstLength) << "dyad " << k;
        EXPECT_EQ(dyad.secondLength, e.secondLength) << "dyad " << k;
        EXPECT_EQ(dyad.branch, +1) << "dyad " << k;
    }
}

TEST(Assembly, DistinctDimensionsLandInTheirOwnPlaces)
{
    // a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy all different, so a swapped pair shows.
    const DimensionSet dimensions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, dimensions, InputSketch{});
    EXPECT_EQ(model->crankLength, 1);
    EXPECT_EQ(model->pointX[MaxSteps - 1][GroundBSlot], 2);
    EXPECT_EQ(model->pointY[MaxSteps - 1][GroundBSlot], 7);
    EXPECT_EQ(model->pointX[MaxSteps - 1][GroundGSlot], 12);
    EXPECT_EQ(model->pointY[MaxSteps - 1][GroundGSlot], 13);
    const double lengths[5][2] = {{}, {8, 9}, {10, 11}, {3, 4}, {5, 6}};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(model->dyads[k].firstLength, lengths[k][0]) << "dyad " << k;
        EXPECT_EQ(model->dyads[k].secondLength, lengths[k][1]) << "dyad " << k;
    }
}

TEST(Assembly, LeavesTheSweepAndTheAnimationAsTheyWere)
{
    auto model = assembled(defaults);
    runSweep(*model);
    model->currentFrame = 40;
    model->savedFrame = 12;
    model->savedStepCount = 300;
    model->frameFraction = 0.125;
    model->dyads[3].branch = -1;
    model->dyads[6].firstLength = 9;  // an entry past the table
    auto before = std::make_unique<LinkageModel>(*model);

    assembleModel(*model, fullTurn, InputSketch{});

    EXPECT_EQ(model->stepCount, before->stepCount);
    EXPECT_EQ(model->startPasses, before->startPasses);
    EXPECT_EQ(model->stepAngle, before->stepAngle);
    EXPECT_EQ(model->degToRad, before->degToRad);
    EXPECT_EQ(model->currentFrame, 40);
    EXPECT_EQ(model->savedFrame, 12);
    EXPECT_EQ(model->savedStepCount, 300);
    EXPECT_EQ(model->frameFraction, 0.125);
    EXPECT_EQ(model->dyads[6].firstLength, 9);
    // The earlier linkage's rows stay until the next sweep; only the ground slots change.
    for (int slot : {CrankTipSlot, 3, 4, 6, 7}) {
        EXPECT_EQ(model->pointX[100][slot], before->pointX[100][slot]);
        EXPECT_EQ(model->pointY[300][slot], before->pointY[300][slot]);
    }
    EXPECT_EQ(model->pointX[100][GroundBSlot], 4);
    // A branch the earlier sweep negated is taken anew from the sketch.
    EXPECT_EQ(model->dyads[3].branch, +1);
}

// The branch rule on entry 1, whose clicked joints are P = 4 (second known), Q = 2 (first known)
// and R = 3 (target); screen y grows downwards.
struct BranchCase {
    const char* what;
    int qx, qy, px, py, rx, ry;
    int branch;
};

class BranchFromClicks : public ::testing::TestWithParam<BranchCase> { };

TEST_P(BranchFromClicks, TakesTheClickedSide)
{
    const BranchCase c = GetParam();
    InputSketch sketch{};
    sketch.clickX[2] = c.qx;
    sketch.clickY[2] = c.qy;
    sketch.clickX[4] = c.px;
    sketch.clickY[4] = c.py;
    sketch.clickX[3] = c.rx;
    sketch.clickY[3] = c.ry;
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, defaults, sketch);
    EXPECT_EQ(model->dyads[1].branch, c.branch);
}

constexpr int lo = INT_MIN;
constexpr int hi = INT_MAX;

INSTANTIATE_TEST_SUITE_P(
    Cases, BranchFromClicks,
    ::testing::Values(
        BranchCase{"never clicked", 0, 0, 0, 0, 0, 0, +1},
        BranchCase{"joint 3 below the line to joint 4 on its right", 100, 200, 300, 200, 200, 260, -1},
        BranchCase{"joint 3 above that line", 100, 200, 300, 200, 200, 140, +1},
        BranchCase{"collinear", 100, 200, 300, 200, 400, 200, +1},
        BranchCase{"collinear on a slant", 10, 10, 20, 30, 40, 70, +1},
        BranchCase{"line drawn leftwards, joint 3 below", 300, 200, 100, 200, 200, 260, +1},
        // Products of 33-bit differences: 32 bits overflow, and so would 64.
        BranchCase{"extreme corners, right side", lo, lo, hi, lo, lo, hi, -1},
        BranchCase{"extreme corners, left side", lo, hi, hi, hi, lo, lo, +1},
        BranchCase{"extreme diagonal, collinear", lo, lo, hi, hi, 0, 0, +1},
        // (2^32 - 1)(2^31 + 1) - (2^32 - 1) 2^31 = 2^32 - 1: only an exact product sees the side.
        BranchCase{"extreme diagonal, a pixel off", lo, lo, hi, hi, 0, 1, -1},
        BranchCase{"extreme diagonal, a pixel the other way", lo, lo, hi, hi, 0, -1, +1},
        BranchCase{"extreme diagonal, a pixel off across", lo, lo, hi, hi, 1, 0, +1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Assembly, BranchFollowsTheSideJoint3IsPlacedOn)
{
    // Joint 3 is put on a known side of the line from joint 2 to joint 4 by construction: a point
    // of that line (t times the way along it) moved s times along the line's normal, which is the
    // direction turned a quarter clockwise on the screen (y grows downwards). s > 0 is the side
    // that takes branch -1, as "below the line to joint 4 on its right" does; s = 0 is on the line.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> wide(-(1 << 27), 1 << 27);
    std::uniform_int_distribution<int> pixels(-5, 600);
    std::uniform_int_distribution<int> along(-1, 2);
    std::uniform_int_distribution<int> across(-2, 2);
    auto model = std::make_unique<LinkageModel>();
    int sides[3] = {};
    for (int trial = 0; trial < 4000; ++trial) {
        auto& draw = trial % 2 ? wide : pixels;
        const int qx = draw(rng), qy = draw(rng), px = draw(rng), py = draw(rng);
        const int t = along(rng), s = across(rng);
        const int dx = px - qx, dy = py - qy;
        InputSketch sketch{};
        sketch.clickX[2] = qx;
        sketch.clickY[2] = qy;
        sketch.clickX[4] = px;
        sketch.clickY[4] = py;
        sketch.clickX[3] = qx + t * dx - s * dy;
        sketch.clickY[3] = qy + t * dy + s * dx;
        const bool onTheLine = s == 0 || (dx == 0 && dy == 0);
        assembleModel(*model, defaults, sketch);
        ASSERT_EQ(model->dyads[1].branch, !onTheLine && s > 0 ? -1 : +1)
            << "trial " << trial << ": t " << t << ", s " << s << ", from " << qx << "," << qy << " to " << px
            << "," << py;
        ++sides[onTheLine ? 1 : s > 0 ? 2 : 0];
    }
    EXPECT_GT(sides[0], 1000);
    EXPECT_GT(sides[1], 400);
    EXPECT_GT(sides[2], 1000);
}

// Sketches drawn from a solved position of the default linkage, one per combination of sides: the
// assembly takes every branch from the clicks, and the sweep's first step shows the linkage on
// the clicked sides.
TEST(Assembly, FirstSweptStepHasEveryDyadOnTheClickedSide)
{
    int combinationsSwept = 0;
    for (int combination = 0; combination < 16; ++combination) {
        int branches[5] = {};
        auto solved = assembled(defaults);
        for (int k = 1; k <= 4; ++k)
            solved->dyads[k].branch = branches[k] = (combination >> (k - 1)) & 1 ? -1 : +1;
        runSweep(*solved);
        if (solved->stepCount == 0)
            continue;

        // Clicks in an input square of 400 pixels, joint 1 at (100, 250), 30 pixels to the unit.
        InputSketch sketch{8, {}, {}, 400};
        for (int joint = 1; joint <= 8; ++joint) {
            const int slot = slotOfJoint[joint];
            sketch.clickX[joint] = static_cast<int>(std::lround(100 + 30 * solved->pointX[0][slot]));
            sketch.clickY[joint] = static_cast<int>(std::lround(250 - 30 * solved->pointY[0][slot]));
        }
        sketch.clickCount = combination % 2 ? 8 : 0;  // Clear keeps the clicks; only the count goes
        auto model = assembled(defaults, 1.0, sketch);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(model->dyads[k].branch, branches[k]) << "combination " << combination << " dyad " << k;
        runSweep(*model);
        ASSERT_GT(model->stepCount, 0);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(sideOfTarget(*model, 0, k), branches[k])
                << "combination " << combination << " dyad " << k;
        expectLengthsHeld(*model);
        ++combinationsSwept;
    }
    // Both sides of dyads 1 and 3 at least, or the check says little.
    EXPECT_GE(combinationsSwept, 4);
}

}  // namespace
