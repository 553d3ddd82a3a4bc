// The sweep's walk of the crank pose by pose, without the 4,500-row record: for callers that need
// the path of many candidate linkages (the path synthesis). The same walk (CrankWalk), the same
// poses (firstUnclosedDyad) and, on request, the same ends as runSweep, so its samples are the
// sweep's rows, branch for branch. Standard C++ only.
#pragma once

#include "model/crank_walk.h"
#include "model/linkage.h"
#include "model/motion.h"
#include "model/pose.h"

#include <cstddef>
#include <cstdint>

// One attempt of the walk that assembled.
struct WalkSample {
    std::int32_t angleIndex;  // of the attempt: the crank at angleIndex * stepDegrees
    double theta;             // the same angle in radians, as the pose was solved at it
    bool pastLimit;           // the crank turned back at a limit position just before it
    const StephensonBranches& branches;
    const Pose& pose;
};

// Where a walk ends, besides the caller's own answer.
struct WalkEnds {
    std::int32_t maxSamples = MaxSteps;
    // Attempts in all, assembled or not: bounds the walk of a linkage that seldom or never
    // assembles.
    std::int32_t maxAttempts = MaxAngleIndex;
    // Also end where runSweep ends a model of pass exponent SweepPassExponent: after the start
    // angle's passes or at a full turn from angle 0.
    bool asTheSweep = true;
};

struct WalkEnd {
    CrankWalk walk;               // the bookkeeping as the last attempt left it
    StephensonBranches branches;  // as runSweep leaves them in the dyad table
};

// Walks the crank of the linkage these dimensions and branches assemble, stepDegrees per attempt,
// and calls onSample(const WalkSample&) for each attempt that assembles, in order; the walk ends
// as `ends` says or when onSample gives false.
template <class OnSample>
WalkEnd walkCrank(const DimensionSet& dimensions, StephensonBranches branches, double stepDegrees,
                  const WalkEnds& ends, OnSample&& onSample)
{
    const double degToRad = degreesToRadians();
    const double passLimit = CrankWalk::passLimitFor(SweepPassExponent);
    CrankWalk walk;
    Pose pose{};
    for (std::int32_t attempt = 1; attempt <= ends.maxAttempts; ++attempt) {
        const std::int32_t angleIndex = walk.angleIndex;
        // The sweep's own expression for the angle, so that each pose is its row bit for bit.
        const double theta = angleIndex * stepDegrees * degToRad;
        const int unclosed = firstUnclosedDyad(dimensions, branches, theta, pose);
        const bool assembled
            = walk.advance(unclosed < 0 ? nullptr : &branches[static_cast<std::size_t>(unclosed)]);
        if (assembled && !onSample(WalkSample{angleIndex, theta, walk.pastLimit, branches, pose}))
            break;
        const bool goesOn = ends.asTheSweep
            ? walk.sweepGoesOn(passLimit, ends.maxSamples, stepDegrees)
            : walk.stepCount < ends.maxSamples && std::abs(walk.angleIndex) < MaxAngleIndex;
        if (!goesOn)
            break;
    }
    return {walk, branches};
}
