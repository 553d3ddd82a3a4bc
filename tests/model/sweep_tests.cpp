// The dyad-chain sweep: its worked linkages, the stop rules, turning back at limit positions, and
// where the animation continues after a re-sweep.
#include "linkage_fixtures.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

using namespace fixtures;

namespace {

struct FullTurnCase {
    double stepAngle;
    int stepCount;
};

class FullTurn : public ::testing::TestWithParam<FullTurnCase> { };

// The crank turns fully, so only the angle rule ends the sweep: one row per step of the first turn.
TEST_P(FullTurn, StoresOneRowPerStepOfOneTurn)
{
    const FullTurnCase c = GetParam();
    auto model = assembled(fullTurn, c.stepAngle);
    runSweep(*model);

    EXPECT_EQ(model->stepCount, c.stepCount);
    EXPECT_EQ(model->angleIndex, c.stepCount);
    EXPECT_EQ(model->startAngleIndex, 0);
    EXPECT_EQ(model->startPasses, 1);
    EXPECT_EQ(model->direction, +1);
    for (int row = 0; row < model->stepCount; ++row) {
        const double theta = row * c.stepAngle * degToRad;
        ASSERT_NEAR(model->pointX[row][CrankTipSlot], std::cos(theta), 1e-12) << "row " << row;
        ASSERT_NEAR(model->pointY[row][CrankTipSlot], std::sin(theta), 1e-12) << "row " << row;
    }
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(model->dyads[k].branch, +1);
    expectLengthsHeld(*model);
}

INSTANTIATE_TEST_SUITE_P(StepAngles, FullTurn,
                         ::testing::Values(FullTurnCase{1.0, 360}, FullTurnCase{3.0, 120},
                                           FullTurnCase{finestStep, 1081}));

TEST(Sweep, FinestStepEndsAHairShortOfAFullTurn)
{
    auto model = assembled(fullTurn, finestStep);
    runSweep(*model);
    ASSERT_EQ(model->stepCount, 1081);
    // 1080 steps of slightly less than a third of a degree: the last row nearly repeats row 0.
    EXPECT_LT(1080 * finestStep, 360.0);
    EXPECT_NEAR(model->pointX[1080][CrankTipSlot], model->pointX[0][CrankTipSlot], 1e-12);
    EXPECT_NEAR(model->pointY[1080][CrankTipSlot], model->pointY[0][CrankTipSlot], 1e-12);
    EXPECT_NE(model->pointY[1080][CrankTipSlot], model->pointY[0][CrankTipSlot]);
}

// The failed attempt that turned the crank back after row i: rows on either side of a reversal
// share a crank angle, and the failure was one step further on.
std::vector<int> reversalIndexes(const std::vector<int>& indexes)
{
    std::vector<int> reversals;
    for (std::size_t i = 1; i + 1 < indexes.size(); ++i)
        if (indexes[i] == indexes[i + 1])
            reversals.push_back(indexes[i] + (indexes[i] - indexes[i - 1]));
    return reversals;
}

std::vector<int> rowsAt(const std::vector<int>& indexes, int angleIndex)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i] == angleIndex)
            rows.push_back(static_cast<int>(i));
    return rows;
}

// The side that dyads 1 and 3 take in a run of rows.
void expectSides(const LinkageModel& model, int firstRow, int lastRow, int dyad1, int dyad3)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        ASSERT_EQ(sideOfTarget(model, row, 1), dyad1) << "row " << row;
        ASSERT_EQ(sideOfTarget(model, row, 3), dyad3) << "row " << row;
    }
}

TEST(Sweep, RockerTurnsBackAtEachLimitAndRestoresEveryBranch)
{
    auto model = assembled(defaults);
    runSweep(*model);

    ASSERT_EQ(model->stepCount, 625);
    EXPECT_EQ(model->startAngleIndex, 0);
    EXPECT_EQ(model->startPasses, 5);
    EXPECT_EQ(model->angleIndex, 1);
    EXPECT_EQ(model->direction, +1);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(model->dyads[k].branch, +1) << "dyad " << k;

    const std::vector<int> indexes = angleIndexes(*model);
    EXPECT_EQ(reversalIndexes(indexes), (std::vector<int>{111, -75, 111, -17}));
    EXPECT_EQ(rowsAt(indexes, 0), (std::vector<int>{0, 221, 370, 591, 624}));
    expectSides(*model, 0, 110, +1, +1);
    expectSides(*model, 111, 295, -1, +1);
    expectSides(*model, 296, 480, -1, -1);
    expectSides(*model, 481, 607, +1, -1);
    expectSides(*model, 608, 624, +1, +1);
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_NEAR(model->pointX[624][slot], model->pointX[0][slot], 1e-12) << "slot " << slot;
        EXPECT_NEAR(model->pointY[624][slot], model->pointY[0][slot], 1e-12) << "slot " << slot;
    }
    expectLengthsHeld(*model);
}

TEST(Sweep, FirstStepAfterIndexZeroAndTheSecondRunTakesTheOtherBranch)
{
    auto model = assembled(defaultsTurned);
    runSweep(*model);

    ASSERT_EQ(model->stepCount, 624);
    EXPECT_EQ(model->startAngleIndex, 74);
    EXPECT_EQ(model->startPasses, 5);
    EXPECT_EQ(model->dyads[1].branch, +1);
    EXPECT_EQ(model->dyads[3].branch, -1);
    std::vector<int> indexes = angleIndexes(*model, 0);
    EXPECT_EQ(indexes.front(), 74);
    EXPECT_EQ(reversalIndexes(indexes), (std::vector<int>{201, 15, 201}));
    EXPECT_EQ(rowsAt(indexes, 74), (std::vector<int>{0, 253, 370, 623}));
    expectSides(*model, 0, 126, +1, +1);
    expectSides(*model, 127, 311, -1, +1);
    expectSides(*model, 312, 496, -1, -1);
    expectSides(*model, 497, 623, +1, -1);
    expectLengthsHeld(*model);
    const double firstRunJoint6Y = model->pointY[0][6];

    // A repaint while currentFrame is 0 sweeps again from the branch the first run left.
    runSweep(*model);
    ASSERT_EQ(model->stepCount, 624);
    EXPECT_EQ(model->startAngleIndex, 74);
    EXPECT_EQ(model->startPasses, 5);
    EXPECT_EQ(model->dyads[3].branch, +1);
    EXPECT_EQ(angleIndexes(*model, 0), indexes);
    EXPECT_EQ(sideOfTarget(*model, 0, 3), -1);
    EXPECT_NE(model->pointY[0][6], firstRunJoint6Y);
    expectLengthsHeld(*model);
}

TEST(Sweep, LinkageThatNeverAssemblesSearchesOneTurnAndChangesNoBranch)
{
    DimensionSet dimensions = defaults;
    dimensions.c = 2;  // b + c = 2.5 never reaches B from a crank tip at least 3 away
    dimensions.b = 0.5;
    auto model = assembled(dimensions);
    model->dyads[2].branch = -1;
    runSweep(*model);

    EXPECT_EQ(model->stepCount, 0);
    EXPECT_EQ(model->startAngleIndex, 0);
    EXPECT_EQ(model->startPasses, 1);
    EXPECT_EQ(model->angleIndex, 360);
    EXPECT_EQ(model->direction, +1);
    EXPECT_EQ(model->dyads[1].branch, +1);
    EXPECT_EQ(model->dyads[2].branch, -1);
    // Row 0 keeps the crank tip of the last attempt, at 359 degrees.
    EXPECT_NEAR(model->pointY[0][CrankTipSlot], 2 * std::sin(359 * degToRad), 1e-12);
}

// Every attempt next to the start angle fails and turns back, so index 0 is stored once per pass.
TEST(Sweep, DyadClosingOnlyAtTheStartAngleStoresItOncePerPass)
{
    auto model = closingOnlyAtStart(+1);
    runSweep(*model);

    ASSERT_EQ(model->stepCount, 5);
    EXPECT_EQ(model->startPasses, 5);
    EXPECT_EQ(model->dyads[1].branch, +1);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(angleIndexOfRow(*model, row), 0);
        EXPECT_EQ(sideOfTarget(*model, row, 1), row % 2 == 0 ? +1 : -1) << "row " << row;
    }
    expectLengthsHeld(*model);
}

TEST(Sweep, StoringTheLastRowEndsTheSweepAtOnce)
{
    // A twentieth of a degree per step would need 7200 rows for the turn.
    auto model = assembled(fullTurn, 0.05);
    runSweep(*model);
    ASSERT_EQ(model->stepCount, MaxSteps);
    EXPECT_EQ(model->angleIndex, MaxSteps);
    EXPECT_EQ(model->startPasses, 1);
    EXPECT_NEAR(model->pointX[MaxSteps - 1][CrankTipSlot], std::cos(4499 * 0.05 * degToRad), 1e-12);
    expectLengthsHeld(*model);

    // Many passes to go: the rows still end it.
    auto rocker = assembled(defaults, finestStep);
    rocker->passExponent = 5;
    runSweep(*rocker);
    EXPECT_EQ(rocker->stepCount, MaxSteps);
    EXPECT_LT(rocker->startPasses, 33);
    expectLengthsHeld(*rocker);
}

TEST(Sweep, ResweepWithTheSameStepAndBranchesReproducesEveryRow)
{
    for (const DimensionSet& dimensions : {fullTurn, defaults}) {
        auto model = assembled(dimensions);
        runSweep(*model);
        auto first = std::make_unique<LinkageModel>(*model);
        runSweep(*model);
        ASSERT_EQ(model->stepCount, first->stepCount);
        EXPECT_EQ(std::memcmp(model->pointX, first->pointX, sizeof model->pointX), 0);
        EXPECT_EQ(std::memcmp(model->pointY, first->pointY, sizeof model->pointY), 0);
    }
}

TEST(Sweep, LeavesGroundJointsPivotAndUnusedSlotsAlone)
{
    auto model = assembled(defaults);
    runSweep(*model);
    for (int row = 0; row < MaxSteps; ++row) {
        ASSERT_EQ(model->pointX[row][PivotSlot], 0.0);
        ASSERT_EQ(model->pointY[row][PivotSlot], 0.0);
        ASSERT_EQ(model->pointX[row][GroundBSlot], 5.0);
        ASSERT_EQ(model->pointY[row][GroundGSlot], 2.0);
        for (int slot = 8; slot < MaxPointSlots; ++slot)
            ASSERT_EQ(model->pointX[row][slot], 0.0);
    }
    // Past the stored rows (and the one partial attempt) nothing moving was written.
    EXPECT_EQ(model->pointX[625][CrankTipSlot], 0.0);
    EXPECT_EQ(model->pointX[MaxSteps - 1][7], 0.0);
    EXPECT_EQ(model->recomputeRequested, 0);
}

// Where the animation continues after a re-sweep. The row must be one the renderer may be given,
// and never 0, which would make every paint sweep again and re-centre the view.
struct ResweepCase {
    const char* what;
    double stepAngle;  // of the full-turn linkage; 0 marks a linkage that never assembles
    int savedFrame;
    int savedStepCount;
    int stepCount;
    double frameFraction;
    int currentFrame;
};

class ResweepFrame : public ::testing::TestWithParam<ResweepCase> { };

TEST_P(ResweepFrame, ContinuesOnAStoredRowAtTheSameFraction)
{
    const ResweepCase c = GetParam();
    DimensionSet dimensions = fullTurn;
    if (c.stepAngle == 0)
        dimensions.e = 100;  // the rigid triangle c, d, e cannot close
    auto model = assembled(dimensions, c.stepAngle == 0 ? 1.0 : c.stepAngle);
    model->currentFrame = 77;
    model->frameFraction = 0.6;
    model->savedFrame = c.savedFrame;
    model->savedStepCount = c.savedStepCount;
    model->recomputeRequested = 1;
    runSweep(*model);

    EXPECT_EQ(model->stepCount, c.stepCount);
    EXPECT_DOUBLE_EQ(model->frameFraction, c.frameFraction);
    EXPECT_EQ(model->currentFrame, c.currentFrame);
    EXPECT_EQ(model->recomputeRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResweepFrame,
    ::testing::Values(ResweepCase{"nothing saved keeps frame and fraction", 1.0, 0, 360, 360, 0.6, 77},
                      ResweepCase{"negative saved frame counts as none", 1.0, -5, 360, 360, 0.6, 77},
                      ResweepCase{"quarter of 360 becomes 180 + 3 of 720", 0.5, 90, 360, 720, 0.25, 183},
                      ResweepCase{"finer steps", finestStep, 60, 120, 1081, 0.5, 543},
                      ResweepCase{"saved on an empty sweep starts over", 1.0, 40, 0, 360, 0.0, 3},
                      ResweepCase{"saved on an empty sweep, nothing stored", 0, 40, 0, 0, 0.0, 1},
                      ResweepCase{"nothing stored now", 0, 90, 360, 0, 0.25, 1},
                      ResweepCase{"last frames wrap to 1", 1.0, 358, 360, 360, 358.0 / 360, 1},
                      ResweepCase{"three short of the end wraps", 3.0, 252, 256, 120, 252.0 / 256, 1},
                      ResweepCase{"last one that fits", 3.0, 249, 256, 120, 249.0 / 256, 119},
                      ResweepCase{"saved frame past the saved count", 1.0, 500, 100, 360, 5.0, 1}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A rocker whose clicked figure puts dyads 1 and 3 on the branches that meet limits.
const InputSketch ClickedRocker{8,
                                {0, 278, 287, 135, 195, 42, 26, 179, 234},
                                {0, 206, 288, 111, 200, 236, 310, 99, 255},
                                372};

// What the sweep records of each row is what the row's crank tip shows: the recorded angle index
// gives the stored tip bit for bit by the sweep's own expression, and a row is recorded as the
// first past a limit exactly where its tip repeats the row before bit for bit.
TEST(Sweep, RecordsEachRowsAngleAndLimitAsItsCrankTipShows)
{
    const auto swept = [](const DimensionSet& dimensions, const InputSketch& sketch, int stepPosition) {
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, dimensions, sketch, stepPosition);
        return model;
    };
    const struct {
        const char* what;
        std::unique_ptr<LinkageModel> model;
        bool rocks;
    } cases[] = {
        {"full turn", swept(fullTurn, {}, 50), false},
        {"full turn, finest step", swept(fullTurn, {}, 100), false},
        {"full turn, coarsest step", swept(fullTurn, {}, 0), false},
        {"rocker", swept(defaults, {}, 50), true},
        {"rocker, finest step", swept(defaults, {}, 100), true},
        {"rocker starting past angle 0", swept(defaultsTurned, {}, 50), true},
        {"rocker whose two dyads meet limits", swept(dimensionsFromSketch(ClickedRocker), ClickedRocker, 100),
         true},
        {"closing only at the start angle",
         [] {
             auto model = closingOnlyAtStart(+1);
             runSweep(*model);
             return model;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkageModel& model = *c.model;
        ASSERT_GT(model.stepCount, 1);
        int limits = 0;
        for (int row = 0; row < model.stepCount; ++row) {
            const double theta = model.rowAngleIndex[row] * model.stepAngle * model.degToRad;
            ASSERT_EQ(model.pointX[row][CrankTipSlot], std::cos(theta) * model.crankLength) << "row " << row;
            ASSERT_EQ(model.pointY[row][CrankTipSlot], std::sin(theta) * model.crankLength) << "row " << row;
            const bool tipRepeats = row > 0
                && model.pointX[row][CrankTipSlot] == model.pointX[row - 1][CrankTipSlot]
                && model.pointY[row][CrankTipSlot] == model.pointY[row - 1][CrankTipSlot];
            ASSERT_EQ(model.rowPastLimit[row], tipRepeats ? 1 : 0) << "row " << row;
            limits += tipRepeats ? 1 : 0;
        }
        EXPECT_EQ(model.rowAngleIndex[0], model.startAngleIndex);
        EXPECT_EQ(limits > 0, c.rocks);
    }
}

// Each sweep counts itself, whatever it stores, so that a view can tell every new sweep from the
// one it drew: the same rows again, another linkage, none at all.
TEST(Sweep, EverySweepCountsItself)
{
    auto model = assembled(defaults);
    EXPECT_EQ(model->sweepCount, 0u);
    runSweep(*model);
    EXPECT_EQ(model->sweepCount, 1u);
    runSweep(*model);
    EXPECT_EQ(model->sweepCount, 2u);
    DimensionSet neverAssembles = defaults;
    neverAssembles.b = neverAssembles.c = 0.1;
    sweepLinkage(*model, neverAssembles, {});
    ASSERT_EQ(model->stepCount, 0);
    EXPECT_EQ(model->sweepCount, 3u);
    sweepLinkage(*model, fullTurn, {}, 100);
    EXPECT_EQ(model->sweepCount, 4u);
    // The count wraps rather than overflows.
    model->sweepCount = UINT32_MAX;
    runSweep(*model);
    EXPECT_EQ(model->sweepCount, 0u);
}

TEST(Sweep, ResweepNearTheLastOfAllRowsStaysInsideTheArrays)
{
    auto model = assembled(fullTurn, 0.05);
    model->savedFrame = MaxSteps - 2;
    model->savedStepCount = MaxSteps;
    runSweep(*model);
    ASSERT_EQ(model->stepCount, MaxSteps);
    EXPECT_EQ(model->currentFrame, 1);
}

}  // namespace

namespace {

// The sweep one attempt at a time, as it reads plainly: the reference for the sweep, which
// solves several attempts alongside for speed and must leave the very same model.
void sweepOneAttemptAtATime(LinkageModel& model)
{
    if (model.savedFrame > 0)
        model.frameFraction = model.savedStepCount > 0 ? model.savedFrame * 1.0 / model.savedStepCount : 0.0;
    model.angleIndex = 0;
    model.startAngleIndex = 0;
    model.stepCount = 0;
    model.direction = +1;
    model.startPasses = 0;
    const double passLimit = std::pow(2.0, model.passExponent) + 1;
    const int dyadCount = model.dyadCount < MaxDyads ? model.dyadCount : MaxDyads - 1;
    bool another = true;
    while (another) {
        const int row = model.stepCount;
        const double theta = model.angleIndex * model.stepAngle * model.degToRad;
        model.pointX[row][CrankTipSlot] = std::cos(theta) * model.crankLength;
        model.pointY[row][CrankTipSlot] = std::sin(theta) * model.crankLength;
        model.assembled = 1;
        for (int k = 1; k <= dyadCount && model.assembled == 1; ++k) {
            if (!solveDyad(model, k)) {
                model.assembled = 0;
                if (model.stepCount > 0)
                    model.dyads[k].branch = -model.dyads[k].branch;
            }
        }
        if (model.stepCount == 0 && model.assembled == 1)
            model.startAngleIndex = model.angleIndex;
        if (model.angleIndex == model.startAngleIndex)
            ++model.startPasses;
        if (model.assembled == 1) {
            model.rowAngleIndex[row] = model.angleIndex;
            model.rowPastLimit[row] = row > 0 && model.angleIndex == model.rowAngleIndex[row - 1] ? 1 : 0;
            ++model.stepCount;
        } else if (model.stepCount > 0)
            model.direction = -model.direction;
        model.angleIndex += model.direction;
        another = passLimit > model.startPasses && model.stepCount < MaxSteps
            && model.angleIndex * model.stepAngle < 360.0 && std::abs(model.angleIndex) < MaxAngleIndex;
    }
    ++model.sweepCount;
    model.recomputeRequested = 0;
}

}  // namespace

// Whole models compared byte for byte: rows, the rows' leftovers from an earlier sweep, what was
// recorded of each row, branches, bookkeeping and the count of sweeps. No frame to resume at, which the reference does not move.
TEST(Sweep, SolvingAttemptsAlongsideLeavesTheModelOfOneAttemptAtATime)
{
    DimensionSet shortToG = fullTurn;  // assembles nowhere: f and g cannot reach G
    shortToG.f = shortToG.g = 0.1;
    const InputSketch& clicked = ClickedRocker;
    const struct {
        const char* what;
        DimensionSet dimensions;
        InputSketch sketch;
        int stepPosition;
    } cases[] = {
        {"full turn, finest step", fullTurn, {}, 100},
        {"full turn, coarsest step", fullTurn, {}, 0},
        {"rocker", defaults, {}, 50},
        {"rocker, turned", defaultsTurned, {}, 100},
        {"rocker whose two dyads meet limits", dimensionsFromSketch(clicked), clicked, 100},
        {"never assembles", shortToG, {}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fast = std::make_unique<LinkageModel>();
        // Rows left from another linkage's sweep, which attempts past the end must not leave changed.
        assembleModel(*fast, defaults, {});
        openMotion(*fast, 100);
        runSweep(*fast);
        assembleModel(*fast, c.dimensions, c.sketch);
        openMotion(*fast, c.stepPosition);
        fast->savedFrame = 0;
        auto plain = std::make_unique<LinkageModel>();
        std::memcpy(plain.get(), fast.get(), sizeof(LinkageModel));
        runSweep(*fast);
        sweepOneAttemptAtATime(*plain);
        EXPECT_EQ(fast->stepCount, plain->stepCount);
        EXPECT_EQ(std::memcmp(fast.get(), plain.get(), sizeof(LinkageModel)), 0);
        // A second sweep starts from the branches the first left.
        runSweep(*fast);
        sweepOneAttemptAtATime(*plain);
        EXPECT_EQ(std::memcmp(fast.get(), plain.get(), sizeof(LinkageModel)), 0);
    }
}
