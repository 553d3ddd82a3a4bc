// A candidate's coupler path at the search's samples. A full-turn candidate's is one loop from
// crank angle 0; a rocking one's follows the crank as the animation's sweep moves it, by the same
// walk (model/crank_walk.h), so each sample carries the branches the drawn curve reaches it on.
#include "fit/fit_internal.h"

#include "model/crank_walk.h"

namespace fit::detail {

namespace {

// The path as the sweep moves a rocking candidate, at the search's samples: ends after a full
// turn, once back where it began (same angle, branches and direction), or at MaxPathSamples.
void followPath(const DimensionSet& d, const StephensonBranches& start, SampledPath& path,
                BoundingBox& extent)
{
    path.count = 0;
    StephensonBranches branches = start;
    CrankWalk walk;
    Pose pose{};
    for (int attempt = 0; attempt < 2 * MaxPathSamples && path.count < MaxPathSamples; ++attempt) {
        const int unclosed = firstUnclosedDyad(d, branches, sampleAngle(walk.angleIndex), pose);
        if (unclosed < 0) {
            if (path.count > 0 && walk.angleIndex == walk.startAngleIndex && walk.direction == +1
                && branches == path.branches[0]) {
                path.close();
                return;
            }
            path.add(pose.x[CouplerPointSlot], pose.y[CouplerPointSlot], sampleAngle(walk.angleIndex),
                     branches);
            addJoints(extent, pose);
        }
        walk.advance(unclosed < 0 ? nullptr : &branches[static_cast<std::size_t>(unclosed)]);
        if (walk.angleIndex >= Samples) {
            if (path.count > 0)
                path.close();
            return;
        }
    }
}

}  // namespace

double candidatePath(const DimensionSet& d, const StephensonBranches& branches, Motion motion,
                     const SearchLimits& limits, SampledPath& path)
{
    path.count = 0;
    if (motion == Motion::FullTurn) {
        const double v = fullTurnViolation(d, branches, limits, path.x, path.y);
        if (v > 0)
            return v;
        for (int j = 0; j < Samples; ++j) {
            path.theta[j] = sampleAngle(j);
            path.branches[j] = branches;
        }
        path.count = Samples;
        path.close();
        return 0;
    }
    const double v = linkViolation(d);
    if (v > 0)
        return v;
    BoundingBox extent;
    followPath(d, branches, path, extent);
    if (path.count < MinPathSamples) {
        const int missing = MinPathSamples - path.count;
        path.count = 0;
        return ClosingMargin * missing;
    }
    if (const double over = extent.diagonal() - limits.maxExtent; over > 0) {
        path.count = 0;
        return over;
    }
    return 0;
}

}  // namespace fit::detail
