// Random starts: a candidate of the start's motion drawn from the box, then scaled and moved so
// that its curve lies over the points. Every draw comes from the start's own generator, seeded by
// the fit's seed and the start's number, so a start's result does not depend on its thread.
#include "fit/fit_internal.h"

#include <cmath>

namespace fit::detail {

namespace {

// Draws before a start gives up looking for a candidate of its motion and keeps the last one.
constexpr int CandidateDraws = 1000;
// Where drawn links fall, in units of the span: well inside the box, so that scaling over the
// points has room both ways.
constexpr double ShortestDrawn = 0.1;
constexpr double LongestDrawn = 2.5;
constexpr double ShortestCrank = 0.05;
constexpr double LongestFullTurnCrank = 0.6;
// How far a drawn full-turn candidate's dyads keep from their limits, and its crank from B.
constexpr double DrawnMargin = 0.02;
constexpr double CrankClearOfB = 0.05;

// A random full-turn candidate, built link by link so that each dyad closes at every angle: the
// crank tip's distance from B and joint 5's from G span known ranges, and the links that meet
// there are drawn to bridge them with room to spare. Rejection from the whole box would waste
// thousands of draws per candidate.
std::vector<double> randomFullTurn(StartRandom& random, const Bounds& bounds,
                                   const StephensonBranches& branches, const SearchLimits& limits,
                                   const RunControl& control)
{
    std::vector<double> x(LinkageVariables);
    for (int attempt = 0; attempt < CandidateDraws && !control.stopRequested(); ++attempt) {
        x[VarOx] = random.uniform(bounds.lower[VarOx], bounds.upper[VarOx]);
        x[VarOy] = random.uniform(bounds.lower[VarOy], bounds.upper[VarOy]);
        x[VarA] = random.uniform(ShortestCrank, LongestFullTurnCrank);
        const double toB = random.uniform(x[VarA] + CrankClearOfB, LongestDrawn);
        const double angleB = random.uniform(0, 2 * std::numbers::pi);
        x[VarBx] = toB * std::cos(angleB);
        x[VarBy] = toB * std::sin(angleB);
        // |c - b| < |B| - a and c + b > |B| + a.
        x[VarC] = random.uniform(ShortestDrawn, LongestDrawn);
        x[VarB] = random.uniform(std::max(toB + x[VarA] - x[VarC], x[VarC] - (toB - x[VarA])) + DrawnMargin,
                                 std::min(x[VarC] + toB - x[VarA], MaxLength) - DrawnMargin);
        x[VarD] = random.uniform(ShortestDrawn, LongestDrawn);
        x[VarE] = random.uniform(std::abs(x[VarC] - x[VarD]) + DrawnMargin, x[VarC] + x[VarD] - DrawnMargin);
        x[VarGx] = random.uniform(bounds.lower[VarGx], bounds.upper[VarGx]);
        x[VarGy] = random.uniform(bounds.lower[VarGy], bounds.upper[VarGy]);
        // Joint 5's nearest and farthest distance from G over a turn.
        DimensionSet d = dimensionsOf(x.data());
        d.f = d.g = d.h = d.i = 1;
        double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
        Pose pose{};
        for (int j = 0; j < Samples; ++j) {
            solvePose(d, branches, sampleAngle(j), pose);
            const double toG = apexDistanceFromG(d, pose);
            nearest = std::min(nearest, toG);
            farthest = std::max(farthest, toG);
        }
        // |f - g| < nearest and f + g > farthest.
        x[VarF] = random.uniform(ShortestDrawn, LongestDrawn);
        x[VarG] = random.uniform(std::max(farthest - x[VarF], x[VarF] - nearest) + DrawnMargin,
                                 std::min(x[VarF] + nearest, MaxLength) - DrawnMargin);
        x[VarH] = random.uniform(ShortestDrawn, LongestDrawn);
        x[VarI] = random.uniform(std::abs(x[VarF] - x[VarH]) + DrawnMargin, x[VarF] + x[VarH] - DrawnMargin);
        bool inside = true;
        for (int v = 0; v < LinkageVariables; ++v)
            inside = inside && x[v] >= bounds.lower[v] && x[v] <= bounds.upper[v];
        // The size is left to placeOverPoints, which scales the candidate to the points.
        SearchLimits unsized = limits;
        unsized.maxExtent = std::numeric_limits<double>::infinity();
        if (inside && fullTurnViolation(dimensionsOf(x.data()), branches, unsized) == 0)
            break;
    }
    return x;
}

// A random rocking candidate: links drawn from the box until the crank moves it through at least
// MinPathSamples samples.
std::vector<double> randomRocking(StartRandom& random, const Bounds& bounds,
                                  const StephensonBranches& branches, const SearchLimits& limits,
                                  SampledPath& path, const RunControl& control)
{
    std::vector<double> x(LinkageVariables);
    for (int attempt = 0; attempt < CandidateDraws && !control.stopRequested(); ++attempt) {
        for (int v = 0; v < LinkageVariables; ++v)
            x[v] = random.uniform(bounds.lower[v], bounds.upper[v]);
        for (int v : LengthVariables)
            x[v] = random.uniform(ShortestDrawn, LongestDrawn);
        x[VarA] = random.uniform(ShortestCrank, MaxCrank);
        x[VarE] = random.uniform(std::abs(x[VarC] - x[VarD]) + DrawnMargin, x[VarC] + x[VarD] - DrawnMargin);
        x[VarI] = random.uniform(std::abs(x[VarF] - x[VarH]) + DrawnMargin, x[VarF] + x[VarH] - DrawnMargin);
        SearchLimits unsized = limits;
        unsized.maxExtent = std::numeric_limits<double>::infinity();
        if (candidatePath(dimensionsOf(x.data()), branches, Motion::Rocking, unsized, path) == 0)
            break;
    }
    return x;
}

// The centroid of n points and their root mean square distance from it.
double spread(const double* px, const double* py, std::size_t n, double& cx, double& cy)
{
    cx = cy = 0;
    for (std::size_t k = 0; k < n; ++k) {
        cx += px[k] / static_cast<double>(n);
        cy += py[k] / static_cast<double>(n);
    }
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k)
        sum += (px[k] - cx) * (px[k] - cx) + (py[k] - cy) * (py[k] - cy);
    return std::sqrt(sum / static_cast<double>(n));
}

// Scales a candidate about joint 1 and moves it so that its sampled coupler curve has the
// points' centroid and root mean square radius: a start whose curve already lies over the points
// leaves the search only the shape to find. Scaling keeps a full-turn linkage full-turn, up to
// the closing margin, which is checked again.
void placeOverPoints(const Problem& problem, std::vector<double>& x, const StephensonBranches& branches,
                     Motion motion, const Bounds& bounds, SampledPath& path)
{
    SearchLimits unsized = problem.limits;
    unsized.maxExtent = std::numeric_limits<double>::infinity();
    if (candidatePath(dimensionsOf(x.data()), branches, motion, unsized, path) > 0)
        return;
    std::vector<double> pointX, pointY;
    for (const TargetPoint& p : problem.points) {
        pointX.push_back(p.x);
        pointY.push_back(p.y);
    }
    double curveCx, curveCy, pointCx, pointCy;
    const double curveRadius = spread(path.x, path.y, static_cast<std::size_t>(path.count), curveCx, curveCy);
    const double pointRadius = spread(pointX.data(), pointY.data(), pointX.size(), pointCx, pointCy);
    double scale = curveRadius > 0 ? pointRadius / curveRadius : 1.0;
    for (int v = 0; v < LinkageVariables; ++v) {
        if (v == VarOx || v == VarOy || x[v] == 0)
            continue;
        const double limit = x[v] > 0 ? bounds.upper[v] : bounds.lower[v];
        scale = std::min(scale, limit / x[v]);
        if (x[v] > 0)
            scale = std::max(scale, bounds.lower[v] / x[v]);
    }
    std::vector<double> scaled = x;
    for (int v = 0; v < LinkageVariables; ++v) {
        if (v != VarOx && v != VarOy)
            scaled[v] *= scale;
    }
    if (candidatePath(dimensionsOf(scaled.data()), branches, motion, unsized, path) > 0)
        scaled = x, scale = 1;
    scaled[VarOx] = std::clamp(pointCx - scale * curveCx, bounds.lower[VarOx], bounds.upper[VarOx]);
    scaled[VarOy] = std::clamp(pointCy - scale * curveCy, bounds.lower[VarOy], bounds.upper[VarOy]);
    x = std::move(scaled);
}

}  // namespace

StartRandom::StartRandom(std::uint64_t seed, int start)
{
    std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(start)};
    random_.seed(seeds);
}

double StartRandom::uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, std::max(low, high))(random_);
}

std::vector<double> randomCandidate(StartRandom& random, const Problem& problem, const Bounds& bounds,
                                    const StephensonBranches& branches, Motion motion, SampledPath& path,
                                    const RunControl& control)
{
    std::vector<double> x = motion == Motion::FullTurn
        ? randomFullTurn(random, bounds, branches, problem.limits, control)
        : randomRocking(random, bounds, branches, problem.limits, path, control);
    placeOverPoints(problem, x, branches, motion, bounds, path);
    return x;
}

}  // namespace fit::detail
