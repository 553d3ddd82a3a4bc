// Near-misses: an answer whose drawn sweep misses the transmission angle or the size by a little
// is polished again within requirements tightened by what it missed, and judged again. The polish
// is NLopt's COBYLA with the tightened requirements as a hard constraint: the fit's own polish
// weighs them as a penalty, which a point closer to the curve outweighs. The
// search keeps to the requirements on its 48 samples a turn; the animation's finer sweep finds
// the worst angle or the widest joint between them, so an answer on a requirement's edge can miss
// it by a fraction of a degree, while the nearest answer that meets it lies in another basin.
#include "fit/fit_internal.h"

#include <algorithm>
#include <memory>

namespace fit::detail {

namespace {

// What counts as a little: farther misses are answers of another kind, not of this requirement.
constexpr double NearTransmissionDeg = 5;
constexpr double NearSizeShare = 0.25;  // of the largest size asked
// Each tightening goes past the miss by this much more, and a few are tried, since the gap between
// the samples and the drawn sweep moves with the linkage.
constexpr double TighterDeg = 0.3;
constexpr double TighterSize = 0.99;
constexpr int Tightenings = 3;
// COBYLA ends a hair outside its constraint; the tightening is far wider than this hair (in the
// units of the violation measures, as a start's own slack).
constexpr double RepairSlack = 1e-4;

bool nearMiss(const FitAnswer& answer, const Requirements& requirements)
{
    if (answer.misses.empty())
        return false;
    for (const Miss& miss : answer.misses) {
        const bool near = (miss.kind == Requirement::Transmission && miss.by <= NearTransmissionDeg)
            || (miss.kind == Requirement::Size && miss.by <= NearSizeShare * requirements.maxSize);
        if (!near)
            return false;
    }
    return true;
}

// The requirements tightened past what `answer` misses of `asked`, on top of `tightened`.
Requirements tightenedPast(const FitAnswer& answer, const Requirements& asked, Requirements tightened)
{
    for (const Miss& miss : answer.misses) {
        if (miss.kind == Requirement::Transmission)
            tightened.minTransmissionDeg = std::min(tightened.minTransmissionDeg + miss.by + TighterDeg,
                                                    Requirements::MaxTransmissionLimit);
        if (miss.kind == Requirement::Size && answer.size > 0)
            tightened.maxSize = std::max(tightened.maxSize * asked.maxSize / answer.size * TighterSize,
                                         Requirements::MinSizeLimit);
    }
    return tightened;
}

// Each point's squared distance from the coupler point at its own crank angle, on its own
// branches: the polish's measure, with the angles among the variables.
struct RepairData {
    Objective* objective;
    const std::vector<StephensonBranches>* pointBranches;
};

// A pose that cannot close costs more than any that can, so the step that led there is refused.
constexpr double Unclosed = 1e3;
constexpr int RepairEvaluations = 4000;
constexpr double LinkageStep = 0.01;  // span units
constexpr double AngleStep = 0.05;    // radians

double pointsObjective(unsigned, const double* x, double*, void* data)
{
    const auto& repair = *static_cast<RepairData*>(data);
    Objective& objective = *repair.objective;
    if (objective.count())
        nlopt_force_stop(objective.opt);
    const Problem& problem = *objective.problem;
    const DimensionSet d = dimensionsOf(x);
    Pose pose{};
    double sum = 0;
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        if (!solvePose(d, (*repair.pointBranches)[k], pointAngle(problem, x, k), pose))
            return Unclosed;
        const double ex = pose.x[CouplerPointSlot] + x[VarOx] - problem.points[k].x;
        const double ey = pose.y[CouplerPointSlot] + x[VarOy] - problem.points[k].y;
        sum += ex * ex + ey * ey;
    }
    return sum;
}

// At most 0 exactly when the candidate is a linkage of its motion within the tightened limits.
double limitsConstraint(unsigned, const double* x, double*, void* data)
{
    const Objective& objective = *static_cast<RepairData*>(data)->objective;
    return violationFor(objective.motion, dimensionsOf(x), objective.branches, objective.problem->limits);
}

// COBYLA from x (which it updates) within the objective's problem's limits; false when told to
// stop or out of time.
bool constrainedPolish(Objective& objective, const std::vector<StephensonBranches>& pointBranches,
                       std::vector<double>& x)
{
    const Bounds bounds = linkageBounds();
    std::vector<double> lower = bounds.lower, upper = bounds.upper, steps(x.size(), AngleStep);
    for (std::size_t v = 0; v < static_cast<std::size_t>(LinkageVariables); ++v)
        steps[v] = LinkageStep;
    lower.resize(x.size(), -4 * std::numbers::pi);
    upper.resize(x.size(), 4 * std::numbers::pi);
    // A start's end may lie a hair outside the box; COBYLA refuses a start outside its bounds.
    for (std::size_t v = 0; v < x.size(); ++v)
        x[v] = std::clamp(x[v], lower[v], upper[v]);
    RepairData data{&objective, &pointBranches};
    nlopt_opt opt = nlopt_create(NLOPT_LN_COBYLA, static_cast<unsigned>(x.size()));
    objective.opt = opt;
    nlopt_set_lower_bounds(opt, lower.data());
    nlopt_set_upper_bounds(opt, upper.data());
    nlopt_set_min_objective(opt, pointsObjective, &data);
    nlopt_add_inequality_constraint(opt, limitsConstraint, &data, 0);
    nlopt_set_initial_step(opt, steps.data());
    nlopt_set_maxeval(opt, RepairEvaluations);
    nlopt_set_xtol_rel(opt, 1e-10);
    double best = std::numeric_limits<double>::infinity();
    // Whatever NLopt answers, x holds the best feasible point it found, or where it started.
    nlopt_optimize(opt, x.data(), &best);
    nlopt_destroy(opt);
    objective.opt = nullptr;
    return !objective.ended;
}

}  // namespace

std::optional<RepairedAnswer> repairNearMiss(const TargetPoints& targets, const TargetPoints& search,
                                             const Requirements& asked, const StartResult& start,
                                             const FitAnswer& answer, const RunControl& control)
{
    if (!start.done || start.x.empty() || !nearMiss(answer, asked))
        return std::nullopt;
    const Problem problem = problemOf(targets, asked);
    Requirements tightened = asked;
    FitAnswer missed = answer;
    StartResult from = start;
    for (int round = 0; round < Tightenings && !control.over(); ++round) {
        tightened = tightenedPast(missed, asked, tightened);
        const Problem tighter = problemOf(targets, tightened);
        auto objective = std::make_unique<Objective>();
        objective->problem = &tighter;
        objective->branches = from.branches;
        objective->motion = from.motion;
        objective->control = control;
        objective->orderDirection = from.orderDirection;
        // The polished start judged on its drawn sweep against what was asked; false when it is
        // not within the tightened limits or is no usable answer.
        StartResult tried = from;
        const auto judge = [&](std::vector<double> x) {
            if (objective->ended
                || violationFor(from.motion, dimensionsOf(x.data()), from.branches, tighter.limits)
                    > RepairSlack)
                return false;
            tried.x = std::move(x);
            const std::optional<JudgedAnswer> judged = judgeAnswer(problem, search.points, tried);
            if (!judged)
                return false;
            const Answer& a = judged->answer;
            missed = measureAnswer(targets.points, a.dimensions, judged->clicks, a.originX, a.originY, asked);
            tried.worstPoint = judged->distance.max / problem.span;
            return true;
        };
        // The fit's own polish first, cheap and often enough; COBYLA where its penalty gave way.
        std::vector<double> x = from.x;
        polish(*objective, from.pointBranches, x, linkageBounds(), 0, RefineIterations);
        bool judged = judge(std::move(x));
        if (!(judged && missed.meets()) && !objective->ended) {
            x = from.x;
            constrainedPolish(*objective, from.pointBranches, x);
            judged = judge(std::move(x));
        }
        tried.evaluations += objective->evaluations;
        if (!judged)
            return std::nullopt;
        if (missed.meets())
            return RepairedAnswer{std::move(tried), std::move(missed)};
        if (!nearMiss(missed, asked))
            return std::nullopt;
        from = std::move(tried);
    }
    return std::nullopt;
}

}  // namespace fit::detail
