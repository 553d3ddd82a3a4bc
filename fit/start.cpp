// One start of the search: a random candidate of the start's motion, the global stage, the
// polish with each point on the branches its nearest sample is reached on, and the start's own
// measure of the answer. Depends only on the points, the seed and the start's number.
#include "fit/fit_internal.h"

#include <cmath>
#include <memory>

namespace fit::detail {

namespace {

// How far past the search's limits (in the units of its violation measures) an answer may end.
constexpr double RequirementSlack = 1e-4;
// A start whose points lie farther than this from its curve (in units of the span) is an
// approximate fit.
constexpr double ApproximateFraction = 1e-4;

// Free timing alternates the kinds of linkage from start to start where the requirements allow a
// rocker; prescribed timing needs a crank that turns one way, so a full turn.
Motion motionOfStart(const Problem& problem, int start)
{
    return !problem.prescribed() && problem.limits.rockingAllowed && start % 2 == 1 ? Motion::Rocking
                                                                                    : Motion::FullTurn;
}

// Each point's crank angle and branches on a candidate's sampled path: those of its nearest
// sample.
struct NearestSamples {
    std::vector<double> angles;
    std::vector<StephensonBranches> branches;
    std::vector<std::size_t> samples;
};

NearestSamples nearestSamples(const Problem& problem, const std::vector<double>& x, const SampledPath& path)
{
    NearestSamples nearest;
    for (const TargetPoint& p : problem.points) {
        int closest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (int j = 0; j < path.count; ++j) {
            const double d = std::hypot(path.x[j] + x[VarOx] - p.x, path.y[j] + x[VarOy] - p.y);
            if (d < best) {
                best = d;
                closest = j;
            }
        }
        nearest.angles.push_back(path.count > 0 ? path.theta[closest] : 0.0);
        nearest.branches.push_back(path.count > 0 ? path.branches[closest] : StephensonBranches{});
        nearest.samples.push_back(static_cast<std::size_t>(closest));
    }
    return nearest;
}

// A full turn's points to be passed in order, each moved to the sample of the pass the order
// comes to (where the curve crosses itself, the nearest sample may be on the other pass, and the
// polish would then hold the point half a round out of order). Passes within the farthest point's
// distance count, as the drawn curve's order is judged.
void samplesInOrder(const Problem& problem, const std::vector<double>& x, const SampledPath& path,
                    NearestSamples& nearest)
{
    // The closed path's last sample repeats its first.
    const std::size_t places = path.count > 1 ? static_cast<std::size_t>(path.count - 1) : 0;
    if (places < 2 || problem.points.size() < 2)
        return;
    const auto distance2 = [&](std::size_t k, std::size_t j) {
        const double dx = path.x[j] + x[VarOx] - problem.points[k].x;
        const double dy = path.y[j] + x[VarOy] - problem.points[k].y;
        return dx * dx + dy * dy;
    };
    std::vector<std::size_t> samples = nearest.samples;
    double reach2 = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] %= places;
        reach2 = std::max(reach2, distance2(k, samples[k]));
    }
    const double length = static_cast<double>(places), slack = OrderSlack * length;
    const auto rounds = [&](const std::vector<std::size_t>& chosen) {
        OrderTally tally(length, slack);
        for (std::size_t place : chosen)
            tally.add(static_cast<double>(place));
        return tally.roundsBeyondOne();
    };
    double best = rounds(samples);
    if (best == 0)
        return;
    const auto passes = passesAlongLoop(samples.size(), places, reach2, samples, distance2);
    std::vector<std::size_t> chosen;
    for (int direction : {+1, -1}) {
        std::vector<std::size_t> candidate = leastTravelPlaces(passes, length, slack, direction);
        const double beyond = rounds(candidate);
        if (beyond < best) {
            best = beyond;
            chosen = std::move(candidate);
        }
    }
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        nearest.angles[k] = path.theta[chosen[k]];
        nearest.branches[k] = path.branches[chosen[k]];
    }
}

// Points to be passed in order on a full turn: their angles rewritten to run one way from the
// first, each step less than a turn (a slight step back stays one), so that the polish can keep
// them in order. Gives the way they run.
int unwrapInOrder(std::vector<double>& angles)
{
    constexpr double Turn = 2 * std::numbers::pi;
    OrderTally tally(Turn, OrderSlack * Turn);
    for (double angle : angles)
        tally.add(std::fmod(angle, Turn) < 0 ? std::fmod(angle, Turn) + Turn : std::fmod(angle, Turn));
    const int direction = tally.direction();
    for (std::size_t k = 1; k < angles.size(); ++k) {
        double ahead = std::fmod(direction * (angles[k] - angles[k - 1]), Turn);
        if (ahead < 0)
            ahead += Turn;
        if (ahead > Turn - OrderSlack * Turn)
            ahead -= Turn;
        angles[k] = angles[k - 1] + direction * ahead;
    }
    return direction;
}

// The largest distance of a point from the coupler point at its own crank angle and branches, in
// units of the span; infinite when a pose cannot close.
double worstPointDistance(const Problem& problem, const std::vector<double>& x,
                          const std::vector<StephensonBranches>& pointBranches)
{
    const DimensionSet d = dimensionsOf(x.data());
    double worst = 0;
    Pose pose{};
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        if (!solvePose(d, pointBranches[k], pointAngle(problem, x.data(), k), pose))
            return std::numeric_limits<double>::infinity();
        worst = std::max(worst,
                         std::hypot(pose.x[CouplerPointSlot] + x[VarOx] - problem.points[k].x,
                                    pose.y[CouplerPointSlot] + x[VarOy] - problem.points[k].y));
    }
    return worst;
}

// Whether x is a linkage of the start's motion within the requirements. The polish weighs the
// requirements as a penalty, which leaves an answer on a requirement's edge a hair outside it;
// the search's margins are far wider than that hair.
bool feasibleAnswer(const Problem& problem, const Objective& objective, const std::vector<double>& x)
{
    const DimensionSet d = dimensionsOf(x.data());
    return violationFor(objective.motion, d, objective.branches, SearchLimits{}) == 0
        && violationFor(objective.motion, d, objective.branches, problem.limits) <= RequirementSlack;
}

// An approximate fit of a few points is judged by its largest distance, which least squares does
// not minimise: a second polish leans on the farthest points. A trace's points are many and noisy,
// so its least squares answer stands; so does an exact one.
void farthestPolish(const Problem& problem, Objective& objective,
                    const std::vector<StephensonBranches>& pointBranches, std::vector<double>& x,
                    const Bounds& bounds, int iterations = PolishIterations)
{
    if (problem.traced || objective.ended || objective.control.over())
        return;
    const double worst = worstPointDistance(problem, x, pointBranches);
    if (!(worst > ApproximateFraction) || !std::isfinite(worst))
        return;
    std::vector<double> leaned = x;
    polish(objective, pointBranches, leaned, bounds, worst, iterations);
    if (feasibleAnswer(problem, objective, leaned)
        && worstPointDistance(problem, leaned, pointBranches) < worst)
        x = std::move(leaned);
}

// Prescribed timing from an atlas start: the first point's crank angle is that of the nearest of
// the curve's samples.
double firstPointAngle(const Problem& problem, const std::vector<double>& x,
                       const StephensonBranches& branches)
{
    const DimensionSet d = dimensionsOf(x.data());
    double best = std::numeric_limits<double>::infinity(), angle = 0;
    Pose pose{};
    for (int j = 0; j < Samples; ++j) {
        if (!solvePose(d, branches, sampleAngle(j), pose))
            continue;
        const double distance = std::hypot(pose.x[CouplerPointSlot] + x[VarOx] - problem.points[0].x,
                                           pose.y[CouplerPointSlot] + x[VarOy] - problem.points[0].y);
        if (distance < best) {
            best = distance;
            angle = sampleAngle(j);
        }
    }
    return angle;
}

}  // namespace

StartResult runStart(const Problem& problem, std::uint64_t seed, int start, const RunControl& control,
                     const AtlasStart* atlasStart)
{
    StartRandom random(seed, start);
    StartResult result;
    for (std::int32_t& branch : result.branches)
        branch = random.branch();
    if (atlasStart)
        result.branches = atlasStart->branches;

    const Bounds bounds = linkageBounds();
    auto objective = std::make_unique<Objective>();  // its sampled path is large: on the heap
    objective->problem = &problem;
    objective->branches = result.branches;
    objective->motion = motionOfStart(problem, start);
    objective->control = control;

    std::vector<double> x;
    if (atlasStart) {
        // Its curve already lies over the points: the global stage would only wander off it.
        objective->motion = Motion::FullTurn;
        x = atlasStart->x;
        if (problem.prescribed())
            x.push_back(firstPointAngle(problem, x, result.branches));
    } else {
        x = randomCandidate(random, problem, bounds, result.branches, objective->motion, objective->path,
                            control);
        globalSearch(*objective, x, bounds, random);
    }
    if (problem.prescribed()) {
        result.pointBranches.assign(problem.points.size(), result.branches);
    } else {
        // Each point gets the crank angle and branches of its nearest sample, so the polish's
        // distance is exact.
        candidatePath(dimensionsOf(x.data()), result.branches, objective->motion, problem.limits,
                      objective->path);
        NearestSamples nearest = nearestSamples(problem, x, objective->path);
        if (problem.limits.inOrder && objective->motion == Motion::FullTurn) {
            samplesInOrder(problem, x, objective->path, nearest);
            objective->orderDirection = unwrapInOrder(nearest.angles);
        }
        x.insert(x.end(), nearest.angles.begin(), nearest.angles.end());
        result.pointBranches = std::move(nearest.branches);
    }
    polish(*objective, result.pointBranches, x, bounds);
    farthestPolish(problem, *objective, result.pointBranches, x, bounds);
    const bool feasible = feasibleAnswer(problem, *objective, x);
    result.worstPoint = feasible ? worstPointDistance(problem, x, result.pointBranches)
                                 : std::numeric_limits<double>::infinity();
    result.x = std::move(x);
    result.evaluations = objective->evaluations;
    result.done = true;
    result.motion = objective->motion;
    result.orderDirection = objective->orderDirection;
    return result;
}

void refineStart(const Problem& problem, StartResult& start, const RunControl& control)
{
    if (!start.done || !std::isfinite(start.worstPoint) || start.worstPoint < ConvergedFraction)
        return;
    const Bounds bounds = linkageBounds();
    auto objective = std::make_unique<Objective>();
    objective->problem = &problem;
    objective->branches = start.branches;
    objective->motion = start.motion;
    objective->control = control;
    objective->orderDirection = start.orderDirection;
    std::vector<double> x = start.x;
    polish(*objective, start.pointBranches, x, bounds, 0, RefineIterations);
    farthestPolish(problem, *objective, start.pointBranches, x, bounds, RefineIterations);
    start.evaluations += objective->evaluations;
    if (!feasibleAnswer(problem, *objective, x))
        return;
    const double worst = worstPointDistance(problem, x, start.pointBranches);
    if (worst < start.worstPoint) {
        start.x = std::move(x);
        start.worstPoint = worst;
    }
}

}  // namespace fit::detail
