// Solving one dyad: which side the target takes, the strict test at limit positions, a hair inside
// them, and the dyad tables a hand-made model may hold.
#include "linkage_fixtures.h"

#include <cmath>
#include <limits>

using namespace fixtures;

namespace {

constexpr int First = GroundBSlot;
constexpr int Second = GroundGSlot;
constexpr int Target = 3;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One dyad between two known joints in row 0; the target slot starts at a marker value so that a
// write shows.
std::unique_ptr<LinkageModel> oneDyad(double firstX, double firstY, double secondX, double secondY,
                                      double firstLength, double secondLength, int branch = +1)
{
    auto model = std::make_unique<LinkageModel>();
    model->pointX[0][First] = firstX;
    model->pointY[0][First] = firstY;
    model->pointX[0][Second] = secondX;
    model->pointY[0][Second] = secondY;
    model->pointX[0][Target] = model->pointY[0][Target] = 1234.5;
    model->dyadCount = 1;
    model->dyads[1] = Dyad{First, Second, Target, firstLength, secondLength, branch};
    return model;
}

TEST(SolveDyad, BranchPutsTheTargetLeftOrRightOfTheLineFirstToSecond)
{
    // A 3-4-5 triangle over the line from (1, 1) to (6, 1) puts the target at (2.8, 1 +- 2.4).
    for (int branch : {+1, -1}) {
        auto model = oneDyad(1, 1, 6, 1, 3, 4, branch);
        ASSERT_TRUE(solveDyad(*model, 1));
        EXPECT_NEAR(model->pointX[0][Target], 2.8, 1e-12);
        EXPECT_NEAR(model->pointY[0][Target], 1 + 2.4 * branch, 1e-12);
        EXPECT_EQ(sideOfTarget(*model, 0, 1), branch);
    }
    // The same dyad with the line turned the other way round flips the side.
    auto reversed = oneDyad(6, 1, 1, 1, 4, 3, +1);
    ASSERT_TRUE(solveDyad(*reversed, 1));
    EXPECT_NEAR(reversed->pointY[0][Target], 1 - 2.4, 1e-12);
}

struct LimitCase {
    const char* what;
    double secondX;  // the first joint is at the origin, the second on the x axis
    double firstLength;
    double secondLength;
    bool closes;
};

TEST(SolveDyad, ClosesOnlyStrictlyInsideItsLimitPositions)
{
    const LimitCase cases[] = {
        {"fully stretched", 5, 3, 2, false},
        {"fully folded", 1, 3, 2, false},
        {"folded, second link longer", 1, 2, 3, false},
        {"known joints coincide", 0, 1, 1, false},
        {"known joints coincide, unequal links", 0, 3, 2, false},
        {"zero lengths", 1, 0, 0, false},
        {"one zero length", 1, 0, 1, false},
        {"negative lengths", 1, -3, -2, false},
        {"one negative length", 3, -1, 5, false},
        {"NaN length", 1, nan, 1, false},
        {"infinite length", 1, inf, 1, false},
        {"both lengths infinite", 1, inf, inf, false},
        {"NaN joint", nan, 1, 1, false},
        {"infinite joint", inf, 1, 1, false},
        {"comfortably inside", 4, 3, 2, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = oneDyad(0, 0, c.secondX, 0, c.firstLength, c.secondLength);
        EXPECT_EQ(solveDyad(*model, 1), c.closes);
        if (!c.closes) {
            EXPECT_EQ(model->pointX[0][Target], 1234.5);
            EXPECT_EQ(model->pointY[0][Target], 1234.5);
        }
    }
}

// A hair inside either bound the test passes although rounding can take the square root's
// argument below zero; the joint must then lie on the line, at its lengths, not be NaN.
TEST(SolveDyad, HairInsideEitherLimitStoresAFiniteJointAtItsLengths)
{
    struct Lengths {
        double first, second;
    };
    const Lengths lengths[] = {{3, 2}, {2, 3}, {1, 0.1}, {2.5, 0.3}, {3, 1.3}, {0.7, 0.1}, {1, 1}, {1e6, 3}};
    bool onTheLine = false;
    for (const Lengths& l : lengths) {
        const double stretched = std::nextafter(l.first + l.second, 0.0);
        const double folded = std::nextafter(std::abs(l.first - l.second), inf);
        for (double dist : {stretched, folded}) {
            // Equal links folded a hair apart put the known joints a subnormal apart: a case of
            // its own below.
            if (l.first == l.second && dist == folded)
                continue;
            for (int branch : {+1, -1}) {
                SCOPED_TRACE(::testing::Message()
                             << l.first << ", " << l.second << " at " << dist << " branch " << branch);
                auto model = oneDyad(0, 0, dist, 0, l.first, l.second, branch);
                ASSERT_TRUE(solveDyad(*model, 1));
                const double x = model->pointX[0][Target];
                const double y = model->pointY[0][Target];
                ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
                EXPECT_NEAR(std::hypot(x, y), l.first, 1e-9 * l.first);
                EXPECT_NEAR(std::hypot(x - dist, y), l.second, 1e-9 * l.second);
                // Where rounding leaves the offset from the line a hair below zero, the joint is
                // put on the line itself.
                if (y == 0.0)
                    onTheLine = true;
            }
        }
    }
    // Without at least one such case the table would not show what it is for.
    EXPECT_TRUE(onTheLine);
}

// Entries and slots a hand-made model may hold that the assembly never writes: the dyad fails
// and nothing outside the row's slots is read or written.
TEST(SolveDyad, OutOfRangeEntryOrSlotFailsTheDyad)
{
    struct Case {
        const char* what;
        int k;
        int first, second, target;
    };
    const Case cases[] = {
        {"entry 0", 0, First, Second, Target},
        {"entry past the table", MaxDyads, First, Second, Target},
        {"negative entry", -1, First, Second, Target},
        {"first slot negative", 1, -1, Second, Target},
        {"second slot past the row", 1, First, MaxPointSlots, Target},
        {"target slot past the row", 1, First, Second, MaxPointSlots},
        {"target slot far off", 1, First, Second, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = oneDyad(0, 0, 4, 0, 3, 2);
        Dyad& dyad = model->dyads[c.k >= 1 && c.k < MaxDyads ? c.k : 1];
        dyad.firstPoint = c.first;
        dyad.secondPoint = c.second;
        dyad.targetPoint = c.target;
        EXPECT_FALSE(solveDyad(*model, c.k));
        EXPECT_EQ(model->pointX[0][Target], 1234.5);
    }
}

TEST(SolveDyad, RowOutsideTheArraysFails)
{
    for (int row : {-1, MaxSteps, MaxSteps + 1000}) {
        auto model = oneDyad(0, 0, 4, 0, 3, 2);
        model->stepCount = row;
        EXPECT_FALSE(solveDyad(*model, 1)) << "row " << row;
    }
}

TEST(SolveDyad, SweepWithAnOddDyadCountStaysInsideTheTable)
{
    for (int count : {-7, 0, MaxDyads, 1 << 30}) {
        auto model = assembled(fullTurn);
        model->dyadCount = count;
        runSweep(*model);
        // With no dyad in range every attempt closes; entries past 4 are empty and fail.
        EXPECT_EQ(model->stepCount, count > 4 ? 0 : 360) << "dyadCount " << count;
    }
}

}  // namespace
