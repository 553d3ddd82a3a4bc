// The global stage: NLopt's subplex on a cheap measure of a candidate, from the random start.
// Free timing weighs each point's distance from the sampled curve; prescribed timing puts each
// point at its own crank angle.
#include "fit/fit_internal.h"

namespace fit::detail {

namespace {

// A candidate that is not of its start's motion costs more than any that is.
constexpr double Infeasible = 1e4;
// What passing the points out of order costs per round of the curve beyond one: as much as
// every point a tenth of the span from the curve, so the order weighs as much as the shape.
constexpr double OrderWeightPerRound = 0.01;
// The budget of a start's global stage, measured on bench/bench_fit: it only brings the curve near
// the points. Prescribed timing has no sampled curve to lean on and needs longer.
constexpr int SampledEvaluations = 200;
constexpr int TimedEvaluations = 3000;
// The clock is read every this many evaluations (the stop flag at every one): far less often than
// the stop must be seen, far more often than reading it would cost.
constexpr long long ClockEvery = 64;

// Free timing: each point's squared distance from the sampled closed curve.
double sampledCurveObjective(unsigned, const double* x, double*, void* data)
{
    auto& objective = *static_cast<Objective*>(data);
    if (objective.count())
        nlopt_force_stop(objective.opt);
    SampledPath& path = objective.path;
    const Problem& problem = *objective.problem;
    const double v
        = candidatePath(dimensionsOf(x), objective.branches, objective.motion, problem.limits, path);
    if (v > 0)
        return Infeasible * (1 + v);
    double sum = 0;
    const double length = path.count - 1;
    OrderTally order(length, OrderSlack * length);
    for (const TargetPoint& p : problem.points) {
        const double px = p.x - x[VarOx], py = p.y - x[VarOy];
        double best = std::numeric_limits<double>::infinity();
        int nearest = 0;
        for (int j = 0; j + 1 < path.count; ++j) {
            const double d2
                = squaredDistanceToSegment(px, py, path.x[j], path.y[j], path.x[j + 1], path.y[j + 1]);
            if (d2 < best) {
                best = d2;
                nearest = j;
            }
        }
        sum += best;
        order.add(nearest);
    }
    if (problem.limits.inOrder)
        sum += OrderWeightPerRound * order.roundsBeyondOne();
    return sum;
}

// Prescribed timing: the coupler point's squared distances from the points at their own crank
// angles. x holds the fifteen variables, then the first point's angle.
double timedObjective(unsigned, const double* x, double*, void* data)
{
    auto& objective = *static_cast<Objective*>(data);
    if (objective.count())
        nlopt_force_stop(objective.opt);
    const DimensionSet d = dimensionsOf(x);
    // Only the closed forms here: the sampled check of the full turn would cost more than the
    // poses themselves. The start's end is checked in full.
    const double v = closedFormViolation(d, objective.problem->limits);
    if (v > 0)
        return Infeasible * (1 + v);
    const Problem& problem = *objective.problem;
    double sum = 0;
    Pose pose{};
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        if (!solvePose(d, objective.branches, pointAngle(problem, x, k), pose))
            return Infeasible;
        const double ex = pose.x[CouplerPointSlot] + x[VarOx] - problem.points[k].x;
        const double ey = pose.y[CouplerPointSlot] + x[VarOy] - problem.points[k].y;
        sum += ex * ex + ey * ey;
    }
    return sum;
}

// Runs subplex on the objective from x (which it updates).
void minimise(Objective& objective, nlopt_func function, std::vector<double>& x, const Bounds& bounds,
              int maxEvaluations)
{
    const unsigned n = static_cast<unsigned>(x.size());
    nlopt_opt opt = nlopt_create(NLOPT_LN_SBPLX, n);
    objective.opt = opt;
    nlopt_set_lower_bounds(opt, bounds.lower.data());
    nlopt_set_upper_bounds(opt, bounds.upper.data());
    nlopt_set_min_objective(opt, function, &objective);
    nlopt_set_maxeval(opt, maxEvaluations);
    nlopt_set_stopval(opt, ConvergedFraction * ConvergedFraction);
    nlopt_set_xtol_rel(opt, 1e-13);
    nlopt_set_ftol_abs(opt, 1e-22);
    double best = std::numeric_limits<double>::infinity();
    // Whatever NLopt answers (a forced stop, a round-off halt), x holds the best point it found.
    nlopt_optimize(opt, x.data(), &best);
    nlopt_destroy(opt);
    objective.opt = nullptr;
}

}  // namespace

bool Objective::count()
{
    ++evaluations;
    if (!ended)
        ended
            = control.stopRequested() || (evaluations % ClockEvery == 0 && Clock::now() >= control.deadline);
    return ended;
}

void globalSearch(Objective& objective, std::vector<double>& x, const Bounds& bounds, StartRandom& random)
{
    if (objective.problem->prescribed()) {
        Bounds timed = bounds;
        x.push_back(random.uniform(0, 2 * std::numbers::pi));
        timed.lower.push_back(-4 * std::numbers::pi);
        timed.upper.push_back(4 * std::numbers::pi);
        minimise(objective, timedObjective, x, timed, TimedEvaluations);
    } else {
        minimise(objective, sampledCurveObjective, x, bounds, SampledEvaluations);
    }
}

}  // namespace fit::detail
