// Inputs the pages never produce but a caller or a typed number can: odd step angles, hand-made
// models, non-finite and huge dimensions. Each must end the sweep with rows inside the arrays and
// no undefined behaviour (the sanitizer build runs these too).
#include "linkage_fixtures.h"

#include <climits>
#include <cstdlib>
#include <limits>

using namespace fixtures;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// No row ever closes: b + c = 2.5 is shorter than the crank tip's least distance to B.
const DimensionSet neverCloses = [] {
    DimensionSet d = defaults;
    d.c = 2;
    d.b = 0.5;
    return d;
}();

void expectSweepInBounds(const LinkageModel& model)
{
    EXPECT_GE(model.stepCount, 0);
    EXPECT_LE(model.stepCount, MaxSteps);
    EXPECT_LE(std::abs(model.angleIndex), MaxAngleIndex);
}

struct StepAngleCase {
    const char* what;
    double stepAngle;
    bool closes;  // full-turn linkage, which closes at every angle, or one that never does
    int stepCount;
    int angleIndex;
};

class OddStepAngle : public ::testing::TestWithParam<StepAngleCase> { };

// Where the angle rule never ends the sweep, the rows end it for a linkage that closes and the
// bound on the angle index for one that does not.
TEST_P(OddStepAngle, SweepEndsWithRowsInsideTheArrays)
{
    const StepAngleCase c = GetParam();
    auto model = assembled(c.closes ? fullTurn : neverCloses, c.stepAngle);
    runSweep(*model);
    EXPECT_EQ(model->stepCount, c.stepCount);
    EXPECT_EQ(model->angleIndex, c.angleIndex);
    expectSweepInBounds(*model);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddStepAngle,
    ::testing::Values(StepAngleCase{"zero", 0.0, true, MaxSteps, MaxSteps},
                      StepAngleCase{"zero", 0.0, false, 0, MaxAngleIndex},
                      StepAngleCase{"negative", -1.0, true, MaxSteps, MaxSteps},
                      StepAngleCase{"negative", -1.0, false, 0, MaxAngleIndex},
                      StepAngleCase{"tiny", 1e-300, true, MaxSteps, MaxSteps},
                      StepAngleCase{"tiny", 1e-300, false, 0, MaxAngleIndex},
                      StepAngleCase{"tiny negative", -1e-300, false, 0, MaxAngleIndex},
                      StepAngleCase{"subnormal", 4.9e-324, false, 0, MaxAngleIndex},
                      // A NaN angle makes the crank tip NaN, and NaN < 360 stops after one attempt.
                      StepAngleCase{"NaN", nan, true, 0, 1}, StepAngleCase{"infinite", inf, true, 0, 1},
                      StepAngleCase{"minus infinite", -inf, true, 0, MaxAngleIndex},
                      // Index 0 is angle 0 whatever the step; the next index is past the turn.
                      StepAngleCase{"huge", 1e300, true, 1, 1},
                      StepAngleCase{"huge negative", -1e300, true, MaxSteps, MaxSteps},
                      StepAngleCase{"huge negative", -1e300, false, 0, MaxAngleIndex}),
    [](const auto& info) {
        std::string name = std::string(info.param.what) + (info.param.closes ? "_closes" : "_never");
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(Robustness, ValueInitialisedModelSweepsWithoutDyads)
{
    auto model = std::make_unique<LinkageModel>();
    runSweep(*model);
    // No dyad to fail and a step of 0: every attempt stores the crank at the origin until the
    // rows run out.
    EXPECT_EQ(model->stepCount, MaxSteps);
    EXPECT_EQ(model->startPasses, 1);
    EXPECT_EQ(model->currentFrame, 0);
    EXPECT_EQ(model->pointX[MaxSteps - 1][CrankTipSlot], 0.0);
}

TEST(Robustness, ExtremePassExponentsEndTheSweep)
{
    struct Case {
        int passExponent;
        int stepCount;
    };
    // 2^INT_MAX is infinite: the rows end the sweep. 2^INT_MIN is 0: one attempt makes a pass.
    // Exponents 0 and -1 stop at the second pass, on row 221.
    for (const Case c :
         {Case{INT_MAX, MaxSteps}, Case{64, MaxSteps}, Case{-1, 222}, Case{INT_MIN, 1}, Case{0, 222}}) {
        auto model = assembled(defaults);
        model->passExponent = c.passExponent;
        runSweep(*model);
        EXPECT_EQ(model->stepCount, c.stepCount) << "passExponent " << c.passExponent;
        expectSweepInBounds(*model);
    }
}

// A branch the assembly never writes is still switched at every turn without overflowing.
TEST(Robustness, OddBranchValuesNeitherOverflowNorStall)
{
    struct Case {
        int branch;
        int afterFourTurns;
    };
    // INT_MIN has no negative in 32 bits; its other branch is INT_MAX.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{INT_MIN, INT_MIN + 1}, Case{INT_MAX, INT_MAX}}) {
        auto model = closingOnlyAtStart(c.branch);
        runSweep(*model);
        EXPECT_EQ(model->stepCount, 5) << "branch " << c.branch;
        EXPECT_EQ(model->dyads[1].branch, c.afterFourTurns) << "branch " << c.branch;
    }
    auto model = assembled(defaults);
    for (int k = 1; k <= 4; ++k)
        model->dyads[k].branch = INT_MIN;
    runSweep(*model);
    expectSweepInBounds(*model);
}

// Every dimension a user can type: std::strtod takes "inf", "nan" and "1e999" (infinite).
TEST(Robustness, NonFiniteAndHugeDimensionsAssembleAndSweep)
{
    const double typed[] = {inf, -inf, nan, std::strtod("1e999", nullptr), 1e300, -1e300, 1e-300, 0.0, -3.0};
    double DimensionSet::*const members[]
        = {&DimensionSet::a, &DimensionSet::Bx, &DimensionSet::f, &DimensionSet::g, &DimensionSet::h,
           &DimensionSet::i, &DimensionSet::By, &DimensionSet::c, &DimensionSet::b, &DimensionSet::d,
           &DimensionSet::e, &DimensionSet::Gx, &DimensionSet::Gy};
    auto model = std::make_unique<LinkageModel>();
    auto sweepBoth = [&](const DimensionSet& dimensions) {
        for (double stepAngle : {1.0, finestStep}) {
            assembleModel(*model, dimensions, InputSketch{});
            model->stepAngle = stepAngle;
            model->degToRad = degToRad;
            model->savedFrame = 7;
            model->savedStepCount = 10;
            runSweep(*model);
            expectSweepInBounds(*model);
            // The animation continues on a row the renderer may be given, never on 0.
            EXPECT_GE(model->currentFrame, 1);
            EXPECT_TRUE(model->currentFrame < model->stepCount || model->currentFrame == 1);
        }
    };
    for (double value : typed) {
        for (auto member : members) {
            DimensionSet dimensions = defaults;
            dimensions.*member = value;
            sweepBoth(dimensions);
        }
        sweepBoth(DimensionSet{value, value, value, value, value, value, value, value, value, value, value,
                               value, value});
        if (HasFailure())
            FAIL() << "with value " << value;
    }
}

// Found while testing: equal huge links square to infinity, and known joints closer than about
// 1e-162 square to zero, so u becomes NaN although the test passed. The coupler dyad then stores a
// NaN joint in an assembled row, and an earlier dyad's NaN target fails the next dyad, so a linkage
// entered in units that small never assembles. Disabled until solveDyad works in terms that can
// neither overflow nor underflow; run with --gtest_also_run_disabled_tests.
TEST(Robustness, AssembledRowsHoldFiniteJoints)
{
    auto scaled = [](double factor) {
        DimensionSet d = defaults;
        for (double* v : {&d.a, &d.Bx, &d.f, &d.g, &d.h, &d.i, &d.By, &d.c, &d.b, &d.d, &d.e, &d.Gx, &d.Gy})
            *v *= factor;
        return d;
    };
    DimensionSet hugeCoupler = defaults;
    hugeCoupler.h = hugeCoupler.i = 1e300;
    for (const DimensionSet& dimensions : {hugeCoupler, scaled(1e-170), scaled(1e-200)}) {
        SCOPED_TRACE(::testing::Message() << "a = " << dimensions.a << ", h = " << dimensions.h);
        auto model = assembled(dimensions);
        runSweep(*model);
        EXPECT_GT(model->stepCount, 0);
        int firstBadRow = -1;
        for (int row = 0; row < model->stepCount && firstBadRow < 0; ++row)
            for (int slot = 0; slot < 8; ++slot)
                if (!std::isfinite(model->pointX[row][slot]) || !std::isfinite(model->pointY[row][slot]))
                    firstBadRow = row;
        EXPECT_EQ(firstBadRow, -1) << "of " << model->stepCount << " rows";
    }
}

}  // namespace
