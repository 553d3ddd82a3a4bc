// The figure every picture of a linkage draws: the Stephenson III's links and ground joints read
// from its dyad table and rows, the curve's rows and closure, and the placement of a box in a square.
#include "model/figure.h"

#include "linkage_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> linksOf(const LinkageFigure& figure)
{
    std::vector<std::pair<int, int>> links;
    for (int k = 0; k < figure.linkCount; ++k)
        links.emplace_back(figure.links[std::size_t(k)].from, figure.links[std::size_t(k)].to);
    return links;
}

std::vector<int> groundOf(const LinkageFigure& figure)
{
    std::vector<int> slots;
    for (int slot = 0; slot < MaxPointSlots; ++slot)
        if (figure.ground[std::size_t(slot)])
            slots.push_back(slot);
    return slots;
}

TEST(Figure, StephensonThreeDrawsTheCrankAndTwoLinksPerDyadWithThreeGroundJoints)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, fixtures::fullTurn, InputSketch{});
    const LinkageFigure figure = linkageFigure(*model);
    // As figure joints: 1-2, 2-3, 3-4, 2-5, 5-3, 5-6, 6-7, 5-8, 8-6.
    const std::vector<std::pair<int, int>> links{{0, 1}, {1, 3}, {3, 2}, {1, 4}, {4, 3},
                                                 {4, 6}, {6, 5}, {4, 7}, {7, 6}};
    EXPECT_EQ(linksOf(figure), links);
    EXPECT_EQ(groundOf(figure), (std::vector<int>{PivotSlot, GroundBSlot, GroundGSlot}));
    EXPECT_EQ(figure.couplerSlot, CouplerPointSlot);
    EXPECT_EQ(figure.jointSlotCount(), CouplerPointSlot);
}

TEST(Figure, MovingJointEqualInTheFirstAndLastRowCountsAsGround)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, fixtures::fullTurn, InputSketch{});
    model->pointX[MaxSteps - 1][RockerBTipSlot] = model->pointX[0][RockerBTipSlot];
    EXPECT_TRUE(linkageFigure(*model).ground[RockerBTipSlot]);
}

// The curve runs through the solved rows and back to row 0 only when the sweep closed it.
TEST(Figure, CurveReturnsToRowZeroOnlyWhenClosed)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, fixtures::fullTurn, InputSketch{});
    const int rows = model->stepCount;
    ASSERT_GT(rows, 1);
    struct Case {
        int startAngleIndex, startPasses, steps;
        bool closes;
    };
    for (const Case& c :
         {Case{0, 1, rows, true}, Case{7, 2, rows, true}, Case{0, 2, rows, false}, Case{0, 1, 0, false}}) {
        model->startAngleIndex = c.startAngleIndex;
        model->startPasses = c.startPasses;
        model->stepCount = c.steps;
        const LinkageFigure figure = linkageFigure(*model);
        EXPECT_EQ(figure.curveCloses, c.closes);
        EXPECT_EQ(figure.curvePointCount(), c.steps + (c.closes ? 1 : 0));
        if (c.steps > 0) {
            EXPECT_EQ(figure.curveRow(c.steps - 1), c.steps - 1);
            EXPECT_EQ(figure.curveRow(figure.curvePointCount() - 1), c.closes ? 0 : c.steps - 1);
        }
    }
}

// A model with no dyad table (never assembled) or a table naming slots past a row draws the pivot
// and reads nothing outside a row.
TEST(Figure, TableWithoutDyadsOrWithSlotsPastARowStaysInsideTheRow)
{
    auto model = std::make_unique<LinkageModel>();
    EXPECT_EQ(linksOf(linkageFigure(*model)), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(linkageFigure(*model).jointSlotCount(), 1);
    model->dyadCount = 1;
    model->dyads[1] = Dyad{-1, MaxPointSlots, 99, 1.0, 1.0, 1};
    const LinkageFigure figure = linkageFigure(*model);
    EXPECT_EQ(linksOf(figure), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(figure.couplerSlot, PivotSlot);
}

TEST(SquarePlacement, LargerSideFillsTheInnerSquareFromTheMargin)
{
    const SquarePlacement place = placeInSquare(-2.0, 10.0, 4.0, 80.0, 10.0);
    EXPECT_DOUBLE_EQ(place.x(-2.0), 10.0);
    EXPECT_DOUBLE_EQ(place.x(2.0), 90.0);
    EXPECT_DOUBLE_EQ(place.y(10.0), 10.0);
    EXPECT_DOUBLE_EQ(place.y(11.0), 30.0);
}

}  // namespace
