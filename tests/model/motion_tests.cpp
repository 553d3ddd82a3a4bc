// The animation's movement rules on a swept model: step angles of the trackbar, the tick's advance
// and wrap, the step-size release and its resumed row, and the geometry read back from a model.
#include "linkage_fixtures.h"
#include "model/motion.h"

#include <gtest/gtest.h>

namespace {

TEST(StepAngle, TrackbarPositionsGiveThreeDegreesDownToAThird)
{
    struct Case {
        int position;
        double degrees;
    };
    const Case cases[] = {{0, 3.0}, {10, 20.0 / 6 - 1}, {50, 1.0}, {100, 20.0 / 15 - 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(stepAngleFor(c.position), c.degrees) << "position " << c.position;
}

TEST(Motion, OpeningSweepsTheDefaultLinkageIntoItsWorkedRows)
{
    auto model = fixtures::assembled(DefaultDimensions, 0.0);
    openMotion(*model, OpeningStepPosition);
    EXPECT_TRUE(sweepDue(*model));
    runSweep(*model);
    EXPECT_EQ(model->stepCount, 625);
    EXPECT_EQ(model->currentFrame, 0);
    // Row 0 stays on show, so every frame sweeps again until the first tick moves off it.
    EXPECT_TRUE(sweepDue(*model));
    advanceFrame(*model);
    EXPECT_FALSE(sweepDue(*model));
}

TEST(Motion, TicksAdvanceByFramesPerTickAndWrapToRowOne)
{
    auto model = fixtures::assembled(DefaultDimensions);
    model->stepCount = 10;
    model->currentFrame = 0;
    const int expected[] = {3, 6, 9, 1, 4, 7, 1};
    for (int row : expected) {
        advanceFrame(*model);
        EXPECT_EQ(model->currentFrame, row);
        EXPECT_FALSE(sweepDue(*model));
    }
}

TEST(Motion, StepSizeReleaseResumesAtTheSameFractionOneTickOn)
{
    auto model = fixtures::assembled(DefaultDimensions, 0.0);
    openMotion(*model, OpeningStepPosition);
    runSweep(*model);
    model->currentFrame = 156;  // a quarter of 625 rows
    releaseStepSize(*model, 100);
    EXPECT_TRUE(sweepDue(*model));
    EXPECT_DOUBLE_EQ(model->stepAngle, 20.0 / 15 - 1);
    runSweep(*model);
    EXPECT_FALSE(sweepDue(*model));
    EXPECT_EQ(model->currentFrame, int(model->stepCount * (156.0 / 625)) + FramesPerTick);
}

TEST(AssembledDimensions, ReadsBackWhatTheAssemblyWrote)
{
    const DimensionSet typed{.a = 1.5,
                             .Bx = 4.25,
                             .f = 2.5,
                             .g = 3.25,
                             .h = 3.5,
                             .i = 2.75,
                             .By = -0.5,
                             .c = 3.125,
                             .b = 2.875,
                             .d = 2.625,
                             .e = 1.25,
                             .Gx = 6.5,
                             .Gy = 1.75};
    const auto model = fixtures::assembled(typed);
    const DimensionSet back = assembledDimensions(*model);
    const double DimensionSet::*const members[]
        = {&DimensionSet::a, &DimensionSet::Bx, &DimensionSet::By, &DimensionSet::c,  &DimensionSet::b,
           &DimensionSet::d, &DimensionSet::e,  &DimensionSet::Gx, &DimensionSet::Gy, &DimensionSet::f,
           &DimensionSet::g, &DimensionSet::h,  &DimensionSet::i};
    for (auto member : members)
        EXPECT_EQ(back.*member, typed.*member);
}

TEST(DimensionsFromSketch, LengthsAndGroundJointsWithYUpwards)
{
    // A 3-4-5 crank, B three to the right and four up on the screen, G to the left and down.
    InputSketch sketch{};
    const int x[9] = {0, 100, 103, 110, 103, 120, 130, 90, 125};
    const int y[9] = {0, 100, 104, 104, 96, 110, 110, 112, 120};
    for (int k = 1; k <= 8; ++k) {
        sketch.clickX[k] = x[k];
        sketch.clickY[k] = y[k];
    }
    const DimensionSet d = dimensionsFromSketch(sketch);
    EXPECT_DOUBLE_EQ(d.a, 5.0);
    EXPECT_DOUBLE_EQ(d.Bx, 3.0);
    EXPECT_DOUBLE_EQ(d.By, 4.0);
    EXPECT_DOUBLE_EQ(d.Gx, -10.0);
    EXPECT_DOUBLE_EQ(d.Gy, -12.0);
    EXPECT_DOUBLE_EQ(d.c, 7.0);
    EXPECT_DOUBLE_EQ(d.f, 10.0);
}

}  // namespace
