// How the sweep moves the crank from one attempt to the next. The animation's sweep and the path
// synthesis's sampled path both walk the crank by this one rule, so a candidate's sampled path is
// the curve the animation will draw, branch for branch. Standard C++ only.
#pragma once

#include <climits>
#include <cstdint>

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

        if (assembled)
            ++stepCount;
        else if (stepCount > 0)
            direction = -direction;

        angleIndex += direction;
        return assembled;
    }

    static std::int32_t otherBranch(std::int32_t branch)
    {
        // Branches are +1 or -1; a caller's odd value must still not overflow when negated.
        return branch == INT32_MIN ? INT32_MAX : -branch;
    }
};
