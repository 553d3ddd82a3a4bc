// The atlas's nearest linkages as the search's first starts: looked up on the points in the
// search's units, so that a match's dimensions and joint 1 are the start's variables as they are.
#include "fit/atlas.h"
#include "fit/fit_internal.h"

namespace fit::detail {

namespace {

// Atlas starts a fit takes at most: the nearest first; past these, random starts find other
// basins sooner than more distant shapes do.
constexpr int AtlasStartsTaken = 100;

}  // namespace

std::vector<AtlasStart> atlasStarts(const Problem& problem, const Atlas& atlas,
                                    const Requirements& requirements, int count)
{
    std::vector<AtlasStart> starts;
    const Bounds bounds = linkageBounds();
    for (const AtlasMatch& match :
         atlas.nearest(problem.points, requirements, count > 0 ? count : AtlasStartsTaken)) {
        if (problem.prescribed() && match.backwards)
            continue;
        AtlasStart start;
        start.x.resize(LinkageVariables);
        for (int v = 0; v < DimensionCount; ++v)
            start.x[static_cast<std::size_t>(v)] = match.dimensions.*DimensionNames[v].value;
        start.x[VarOx] = match.originX;
        start.x[VarOy] = match.originY;
        start.branches = match.branches;
        bool inside = true;
        for (std::size_t v = 0; v < start.x.size(); ++v)
            inside = inside && start.x[v] >= bounds.lower[v] && start.x[v] <= bounds.upper[v];
        if (inside)
            starts.push_back(std::move(start));
    }
    return starts;
}

}  // namespace fit::detail
