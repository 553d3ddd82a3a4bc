// One pose of the Stephenson III without the 4,500-row record: the joints at a single crank angle,
// for callers that need a few angles of many candidate linkages (the path synthesis). Solves each
// dyad by the same closure as the sweep, so a pose equals the sweep's row at that angle.
#pragma once

#include "model/linkage.h"

#include <array>
#include <cstdint>

// The branches of dyads 1 to 4, in table order (index 0 is dyad 1).
using StephensonBranches = std::array<std::int32_t, 4>;

// Joint slots 0 to 7 of one pose (slot 0 is joint 1 at the origin).
struct Pose {
    double x[JointCount];
    double y[JointCount];
};

// Where a dyad's target lies, at firstLength from (firstX, firstY) and secondLength from
// (secondX, secondY), on the side `branch` chooses. False, writing nothing, when the dyad cannot
// close: at or past a limit position, or with coincident known joints.
bool closeDyad(double firstX, double firstY, double secondX, double secondY, double firstLength,
               double secondLength, std::int32_t branch, double& targetX, double& targetY);

// The pose at crank angle theta (radians, counter-clockwise from the x axis) of the linkage that
// assembleModel builds from these dimensions and branches. False when a dyad cannot close there;
// the slots after it are then left as they were.
bool solvePose(const DimensionSet& dimensions, const StephensonBranches& branches, double theta, Pose& pose);

// As solvePose, telling which dyad could not close: its index in table order (0 for dyad 1), or
// -1 when the whole pose closed. The sweep flips that dyad's branch when it turns back there.
int firstUnclosedDyad(const DimensionSet& dimensions, const StephensonBranches& branches, double theta,
                      Pose& pose);

// The branches that assembleModel takes from a clicked sketch.
StephensonBranches branchesFromSketch(const InputSketch& sketch);
