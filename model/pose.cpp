// A single pose of the Stephenson III: the crank tip at one angle, then the four dyads in table
// order, with the ground joints where assembleModel puts them.
#include "model/pose.h"

#include "model/stephenson_layout.h"

#include <cmath>

int firstUnclosedDyad(const DimensionSet& dimensions, const StephensonBranches& branches, double theta,
                      Pose& pose)
{
    pose.x[PivotSlot] = 0.0;
    pose.y[PivotSlot] = 0.0;
    // The sweep's own expressions, so that a pose at a row's angle is that row bit for bit.
    pose.x[CrankTipSlot] = std::cos(theta) * dimensions.a;
    pose.y[CrankTipSlot] = std::sin(theta) * dimensions.a;
    pose.x[GroundBSlot] = dimensions.Bx;
    pose.y[GroundBSlot] = dimensions.By;
    pose.x[GroundGSlot] = dimensions.Gx;
    pose.y[GroundGSlot] = dimensions.Gy;
    for (int k = 0; k < StephensonDyadCount; ++k) {
        const DyadLayout& layout = StephensonThree[k];
        if (!closeDyad(pose.x[layout.firstPoint], pose.y[layout.firstPoint], pose.x[layout.secondPoint],
                       pose.y[layout.secondPoint], dimensions.*layout.firstLength,
                       dimensions.*layout.secondLength, branches[k], pose.x[layout.targetPoint],
                       pose.y[layout.targetPoint]))
            return k;
    }
    return -1;
}

bool solvePose(const DimensionSet& dimensions, const StephensonBranches& branches, double theta, Pose& pose)
{
    return firstUnclosedDyad(dimensions, branches, theta, pose) < 0;
}
