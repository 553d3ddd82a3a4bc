// How the sweep moves the crank from one attempt to the next. The animation's sweep and the path
// synthesis's sampled path both walk the crank by this one rule, so a candidate's sampled path is
// the curve the animation will draw, branch for branch. Standard C++ only.
#pragma once

#include "model/linkage.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Forward from angle index 0 until the linkage first assembles, then on one step at a time. Once
// a row is stored, an attempt that does not assemble means the crank has passed a limit position:
// the dyad that could not close carries on through it on its other branch, as a real rocker
// does, and the crank turns back to try the same angle again.
struct CrankWalk {
    std::int32_t angleIndex = 0;       // of the next attempt
    std::int32_t direction = +1;       // +1 or -1 index per attempt
    std::int32_t stepCount = 0;        // attempts that assembled
    std::int32_t startAngleIndex = 0;  // of the first that assembled
    std::int32_t startPasses = 0;      // attempts at the start angle, assembled or not
    std::int32_t rowAngleIndex = 0;    // of the last attempt that assembled
    // The last attempt that assembled tried the angle of the one before it again: the crank
    // turned back at a limit position between the two.
    bool pastLimit = false;

    // The bookkeeping after the attempt at angleIndex. `failingBranch` is the branch of the dyad
    // that could not close, or null when the attempt assembled; it is flipped where the crank
    // turns back. Gives true when the attempt assembled.
    bool advance(std::int32_t* failingBranch)
    {
        const bool assembled = failingBranch == nullptr;
        if (!assembled && stepCount > 0)
            *failingBranch = otherBranch(*failingBranch);

        if (stepCount == 0 && assembled)
            startAngleIndex = angleIndex;
        if (angleIndex == startAngleIndex)
            ++startPasses;

        if (assembled) {
            pastLimit = stepCount > 0 && angleIndex == rowAngleIndex;
            rowAngleIndex = angleIndex;
            ++stepCount;
        } else if (stepCount > 0) {
            direction = -direction;
        }

        angleIndex += direction;
        return assembled;
    }

    // The sweep's end after an attempt: it goes on while the start angle has been tried fewer
    // than passLimit times, fewer than maxRows attempts have assembled, the next angle is short
    // of a full turn from angle 0, and the index is far from overflowing.
    bool sweepGoesOn(double passLimit, std::int32_t maxRows, double stepAngle) const
    {
        return passLimit > startPasses && stepCount < maxRows && angleIndex * stepAngle < 360.0
            && std::abs(angleIndex) < MaxAngleIndex;
    }

    // The passLimit of a model's passExponent.
    static double passLimitFor(std::int32_t passExponent) { return std::pow(2.0, passExponent) + 1; }

    static std::int32_t otherBranch(std::int32_t branch)
    {
        // Branches are +1 or -1; a caller's odd value must still not overflow when negated.
        return branch == INT32_MIN ? INT32_MAX : -branch;
    }
};
