// Linkages shared by the model tests: the full-turn and default six-bars, and ways to read back
// from the stored rows what the sweep did (crank angle indexes, link lengths, sides of the dyads).
#pragma once

#include "model/linkage.h"
#include "model/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace fixtures {

inline const double degToRad = degreesToRadians();
inline const double finestStep = stepAngleFor(100);

// Member order is the input page's: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
inline constexpr DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
inline constexpr DimensionSet defaults = DefaultDimensions;
// The defaults turned a quarter turn counter-clockwise: ground joints B = (0, 5), G = (-2, 7).
inline constexpr DimensionSet defaultsTurned{2, 0, 2, 3, 3, 3, 5, 3, 3, 3, 1, -2, 7};

// An assembled model from a page that was never clicked (every branch +1), ready to sweep as the
// animation page leaves it.
inline std::unique_ptr<LinkageModel> assembled(const DimensionSet& dimensions, double stepAngle = 1.0,
                                               const InputSketch& sketch = {})
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, dimensions, sketch);
    model->stepAngle = stepAngle;
    model->degToRad = degToRad;
    return model;
}

// A crank of 1 and one dyad from its tip to B = (2, 0) that closes only at the crank's start
// angle, on either branch: at 0 degrees the tip is 1 from B, one degree either way 1.0003.
inline std::unique_ptr<LinkageModel> closingOnlyAtStart(int branch)
{
    auto model = std::make_unique<LinkageModel>();
    model->crankLength = 1;
    model->stepAngle = 1;
    model->degToRad = degToRad;
    model->passExponent = 2;
    for (int row = 0; row < MaxSteps; ++row)
        model->pointX[row][GroundBSlot] = 2;
    model->dyadCount = 1;
    model->dyads[1] = Dyad{CrankTipSlot, GroundBSlot, 3, 0.50005, 0.50005, branch};
    return model;
}

// The crank angle index of a stored row, read back from the crank tip, in the window of 360
// degrees that starts at lowestDegrees.
inline int angleIndexOfRow(const LinkageModel& model, int row, double lowestDegrees = -180)
{
    double degrees = std::atan2(model.pointY[row][CrankTipSlot], model.pointX[row][CrankTipSlot]) / degToRad;
    while (degrees < lowestDegrees)
        degrees += 360;
    while (degrees >= lowestDegrees + 360)
        degrees -= 360;
    return static_cast<int>(std::lround(degrees / model.stepAngle));
}

inline std::vector<int> angleIndexes(const LinkageModel& model, double lowestDegrees = -180)
{
    std::vector<int> indexes;
    for (int row = 0; row < model.stepCount; ++row)
        indexes.push_back(angleIndexOfRow(model, row, lowestDegrees));
    return indexes;
}

// +1 when dyad k's target lies left of its directed line first -> second in that row, -1 right.
inline int sideOfTarget(const LinkageModel& model, int row, int k)
{
    const Dyad& dyad = model.dyads[k];
    const double* x = model.pointX[row];
    const double* y = model.pointY[row];
    const double cross
        = (x[dyad.secondPoint] - x[dyad.firstPoint]) * (y[dyad.targetPoint] - y[dyad.firstPoint])
        - (y[dyad.secondPoint] - y[dyad.firstPoint]) * (x[dyad.targetPoint] - x[dyad.firstPoint]);
    return cross > 0 ? +1 : -1;
}

inline double distance(const LinkageModel& model, int row, int p, int q)
{
    return std::hypot(model.pointX[row][p] - model.pointX[row][q],
                      model.pointY[row][p] - model.pointY[row][q]);
}

// Every stored row keeps the crank and every dyad's two links at their lengths, to 1e-9 relative.
inline void expectLengthsHeld(const LinkageModel& model)
{
    auto near = [](double actual, double expected) {
        return std::abs(actual - expected) <= 1e-9 * std::abs(expected);
    };
    for (int row = 0; row < model.stepCount; ++row) {
        ASSERT_TRUE(near(distance(model, row, CrankTipSlot, PivotSlot), model.crankLength)) << "row " << row;
        for (int k = 1; k <= model.dyadCount; ++k) {
            const Dyad& dyad = model.dyads[k];
            ASSERT_TRUE(near(distance(model, row, dyad.targetPoint, dyad.firstPoint), dyad.firstLength))
                << "row " << row << " dyad " << k;
            ASSERT_TRUE(near(distance(model, row, dyad.targetPoint, dyad.secondPoint), dyad.secondLength))
                << "row " << row << " dyad " << k;
        }
    }
}

}  // namespace fixtures
