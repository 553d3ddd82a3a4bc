// The path synthesis. A start searches among full-turn linkages or among rocking ones. On a
// full-turn linkage's assembled branches every dyad closes at every crank angle, so the curve the
// animation draws is one closed loop traced once a turn from crank angle 0, and a point's crank
// angle means the same on the drawn curve as in the search; prescribed timing searches only these.
// A rocking linkage's crank turns to and fro between limit positions, and at each the dyad that
// cannot close carries on on its other branch, so its loop joins pieces on different branches:
// each point then has its crank angle and its branches. Curves of both kinds are fair targets
// (most clicked linkages rock). The search runs in units of the points' span, about their
// bounding box's centre.
#include "fit/path_fit.h"

#include "model/motion.h"
#include "model/pose.h"

#include <ceres/ceres.h>
#include <nlopt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>

namespace fit {

namespace {

using Clock = std::chrono::steady_clock;

// The fifteen continuous variables: the thirteen dimensions, then joint 1 in the points' frame.
enum Variable {
    VarA,
    VarBx,
    VarBy,
    VarC,
    VarB,
    VarD,
    VarE,
    VarGx,
    VarGy,
    VarF,
    VarG,
    VarH,
    VarI,
    VarOx,
    VarOy
};
constexpr int LinkageVariables = 15;
constexpr int LengthVariables[] = {VarA, VarC, VarB, VarD, VarE, VarF, VarG, VarH, VarI};

// Twice the shortest link an answer may have, so that the answer keeps clear of the limit.
constexpr double MinLink = 2 * MinLinkFraction;
// How far inside its limit positions every dyad must stay: the drawn curve is solved at other
// angles than the search's samples, and a dyad at a hair from its limit would fail there.
constexpr double ClosingMargin = 1e-3;
// Crank angles at which the search samples a candidate's curve (7.5 degrees apart).
constexpr int Samples = 48;
// A candidate that cannot turn fully costs more than any that can.
constexpr double Infeasible = 1e4;

// The box the global search samples, in units of the span: the linkage is of the points' size,
// and joint 1 lies within a span or two of them.
constexpr double MaxLength = 3;
constexpr double MaxCrank = 1;
constexpr double MaxGround = 3;
constexpr double MaxOrigin = 2;

struct Problem {
    std::vector<TargetPoint> points;    // in units of the span, about the bounding box's centre
    std::vector<double> relativeTheta;  // prescribed timing, radians after the first point; else empty
    double centreX = 0;
    double centreY = 0;
    double span = 1;
    bool prescribed() const { return !relativeTheta.empty(); }
};

DimensionSet dimensionsOf(const double* x)
{
    DimensionSet d{};
    d.a = x[VarA];
    d.Bx = x[VarBx];
    d.By = x[VarBy];
    d.c = x[VarC];
    d.b = x[VarB];
    d.d = x[VarD];
    d.e = x[VarE];
    d.Gx = x[VarGx];
    d.Gy = x[VarGy];
    d.f = x[VarF];
    d.g = x[VarG];
    d.h = x[VarH];
    d.i = x[VarI];
    return d;
}

double shortfall(double margin, double needed) { return margin < needed ? needed - margin : 0.0; }

// How far a candidate is from a linkage with no link too short and two rigid triangles: 0 when
// it is one.
double linkViolation(const DimensionSet& d)
{
    double v = 0;
    for (double length : {d.a, d.b, d.c, d.d, d.e, d.f, d.g, d.h, d.i})
        v += shortfall(length, MinLink);
    v += shortfall(std::hypot(d.Bx, d.By), MinLink) + shortfall(std::hypot(d.Gx, d.Gy), MinLink)
        + shortfall(std::hypot(d.Gx - d.Bx, d.Gy - d.By), MinLink);
    // The rigid triangles 2-3-5 and 5-6-8 must be triangles.
    v += shortfall(d.d + d.e - d.c, ClosingMargin) + shortfall(d.c - std::abs(d.d - d.e), ClosingMargin);
    v += shortfall(d.h + d.i - d.f, ClosingMargin) + shortfall(d.f - std::abs(d.h - d.i), ClosingMargin);
    return v;
}

// How far a candidate is from a full-turn linkage with no link too short: 0 when it is one.
// Fills the coupler point at the Samples angles when it is.
double violation(const DimensionSet& d, const StephensonBranches& branches, double* curveX, double* curveY,
                 bool sampled = true)
{
    double v = linkViolation(d);
    // The crank tip runs on a circle about joint 1, so its distance from B spans |B| - a to |B| + a.
    const double toB = std::hypot(d.Bx, d.By);
    v += shortfall(d.c + d.b - (toB + d.a), ClosingMargin)
        + shortfall(std::abs(toB - d.a) - std::abs(d.c - d.b), ClosingMargin);
    if (v > 0 || !sampled)
        return v;
    // Joint 5's distance from G has no closed form: sampled.
    Pose pose{};
    for (int j = 0; j < Samples; ++j) {
        const double theta = 2 * std::numbers::pi * j / Samples;
        const bool closed = solvePose(d, branches, theta, pose);
        const double toG = std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
        v += shortfall(d.f + d.g - toG, ClosingMargin) + shortfall(toG - std::abs(d.f - d.g), ClosingMargin);
        if (!closed && v == 0)
            v = ClosingMargin;
        if (curveX) {
            curveX[j] = pose.x[CouplerPointSlot];
            curveY[j] = pose.y[CouplerPointSlot];
        }
    }
    return v;
}

double squaredDistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

enum class Motion { FullTurn, Rocking };

// A rocking candidate's path is followed for at most this many samples (the loops of a linkage
// whose two limiting dyads flip in turn take two rounds to close), and must hold at least
// MinPathSamples to count as moving.
constexpr int MaxPathSamples = 8 * Samples;
constexpr int MinPathSamples = Samples / 4;

// The coupler point's path, sampled at the search's crank angles, with the branches each sample
// was solved on; the last sample repeats the first when the path closes.
struct SampledPath {
    int count = 0;
    double x[MaxPathSamples + 1];
    double y[MaxPathSamples + 1];
    double theta[MaxPathSamples + 1];
    StephensonBranches branches[MaxPathSamples + 1];

    void add(double px, double py, double angle, const StephensonBranches& on)
    {
        x[count] = px;
        y[count] = py;
        theta[count] = angle;
        branches[count] = on;
        ++count;
    }
};

// The path as the sweep moves a rocking candidate: from crank angle 0 forward to the first angle
// where it assembles on its branches, then on; where a dyad cannot close, the crank turns back
// and that dyad takes its other branch. Ends after a full turn, once back where it began (same
// angle, branches and direction), or at MaxPathSamples.
void followPath(const DimensionSet& d, const StephensonBranches& start, SampledPath& path)
{
    path.count = 0;
    StephensonBranches branches = start;
    int index = 0, direction = +1, firstIndex = 0;
    Pose pose{};
    for (int attempt = 0; attempt < 2 * MaxPathSamples && path.count < MaxPathSamples; ++attempt) {
        const double theta = 2 * std::numbers::pi * index / Samples;
        const int unclosed = firstUnclosedDyad(d, branches, theta, pose);
        if (unclosed < 0) {
            if (path.count == 0) {
                firstIndex = index;
            } else if (index == firstIndex && direction == +1 && branches == path.branches[0]) {
                path.add(path.x[0], path.y[0], path.theta[0], path.branches[0]);
                return;
            }
            path.add(pose.x[CouplerPointSlot], pose.y[CouplerPointSlot], theta, branches);
        } else if (path.count > 0) {
            branches[unclosed] = -branches[unclosed];
            direction = -direction;
        }
        index += direction;
        if (index >= Samples) {
            if (path.count > 0)
                path.add(path.x[0], path.y[0], path.theta[0], path.branches[0]);
            return;
        }
    }
}

// A candidate's sampled path and how far it is from the linkages its start searches among (0
// when it is one of them; the path is filled only then).
double candidatePath(const DimensionSet& d, const StephensonBranches& branches, Motion motion,
                     SampledPath& path)
{
    path.count = 0;
    if (motion == Motion::FullTurn) {
        const double v = violation(d, branches, path.x, path.y);
        if (v > 0)
            return v;
        for (int j = 0; j < Samples; ++j) {
            path.theta[j] = 2 * std::numbers::pi * j / Samples;
            path.branches[j] = branches;
        }
        path.count = Samples;
        path.add(path.x[0], path.y[0], 0.0, branches);
        return 0;
    }
    const double v = linkViolation(d);
    if (v > 0)
        return v;
    followPath(d, branches, path);
    if (path.count < MinPathSamples) {
        const int missing = MinPathSamples - path.count;
        path.count = 0;
        return ClosingMargin * missing;
    }
    return 0;
}

// One optimisation's objective with what it needs; counts its evaluations and ends the run when
// the fit is told to stop or runs out of time.
struct Objective {
    const Problem* problem = nullptr;
    StephensonBranches branches{};
    Motion motion = Motion::FullTurn;
    SampledPath path;  // scratch for the sampled objective
    nlopt_opt opt = nullptr;
    long long evaluations = 0;
    Clock::time_point deadline{};
    const std::atomic<bool>* stop = nullptr;

    void count()
    {
        ++evaluations;
        if ((evaluations & 1023) == 0
            && (Clock::now() >= deadline || (stop && stop->load(std::memory_order_relaxed))) && opt)
            nlopt_force_stop(opt);
    }
};

// Free timing, global stage: each point's squared distance from the sampled closed curve.
double sampledCurveObjective(unsigned, const double* x, double*, void* data)
{
    auto& objective = *static_cast<Objective*>(data);
    objective.count();
    SampledPath& path = objective.path;
    const double v = candidatePath(dimensionsOf(x), objective.branches, objective.motion, path);
    if (v > 0)
        return Infeasible * (1 + v);
    double sum = 0;
    for (const TargetPoint& p : objective.problem->points) {
        const double px = p.x - x[VarOx], py = p.y - x[VarOy];
        double best = std::numeric_limits<double>::infinity();
        for (int j = 0; j + 1 < path.count; ++j)
            best = std::min(
                best, squaredDistanceToSegment(px, py, path.x[j], path.y[j], path.x[j + 1], path.y[j + 1]));
        sum += best;
    }
    return sum;
}

// Prescribed timing, global stage: the coupler point's squared distances from the points at their
// own crank angles. x holds the fifteen variables, then the first point's angle.
double timedObjective(unsigned, const double* x, double*, void* data)
{
    auto& objective = *static_cast<Objective*>(data);
    objective.count();
    const DimensionSet d = dimensionsOf(x);
    // Only the closed forms here: the sampled check of the full turn would cost more than the
    // poses themselves. The start's end is checked in full (runStart).
    const double v = violation(d, objective.branches, nullptr, nullptr, false);
    if (v > 0)
        return Infeasible * (1 + v);
    const Problem& problem = *objective.problem;
    double sum = 0;
    Pose pose{};
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        const double theta = x[LinkageVariables] + problem.relativeTheta[k];
        if (!solvePose(d, objective.branches, theta, pose))
            return Infeasible;
        const double ex = pose.x[CouplerPointSlot] + x[VarOx] - problem.points[k].x;
        const double ey = pose.y[CouplerPointSlot] + x[VarOy] - problem.points[k].y;
        sum += ex * ex + ey * ey;
    }
    return sum;
}

struct Bounds {
    std::vector<double> lower, upper;
};

Bounds linkageBounds()
{
    Bounds b;
    b.lower.assign(LinkageVariables, -MaxGround);
    b.upper.assign(LinkageVariables, MaxGround);
    for (int v : LengthVariables) {
        b.lower[v] = MinLink;
        b.upper[v] = MaxLength;
    }
    b.upper[VarA] = MaxCrank;
    for (int v : {VarOx, VarOy}) {
        b.lower[v] = -MaxOrigin;
        b.upper[v] = MaxOrigin;
    }
    return b;
}

// One start's answer in the search's units.
struct StartResult {
    std::vector<double> x;                          // the fifteen variables, then the crank angles
    StephensonBranches branches{};                  // those the linkage assembles on
    std::vector<StephensonBranches> pointBranches;  // those each point is reached on
    double worstPoint = std::numeric_limits<double>::infinity();  // largest point distance, span units
    long long evaluations = 0;
    bool done = false;
};

// Runs one NLopt algorithm on the objective from x (which it updates); gives the best value.
double minimise(nlopt_algorithm algorithm, Objective& objective, nlopt_func function, std::vector<double>& x,
                const Bounds& bounds, int maxEvaluations, double stopValue)
{
    const unsigned n = static_cast<unsigned>(x.size());
    nlopt_opt opt = nlopt_create(algorithm, n);
    objective.opt = opt;
    nlopt_set_lower_bounds(opt, bounds.lower.data());
    nlopt_set_upper_bounds(opt, bounds.upper.data());
    nlopt_set_min_objective(opt, function, &objective);
    nlopt_set_maxeval(opt, maxEvaluations);
    nlopt_set_stopval(opt, stopValue);
    nlopt_set_xtol_rel(opt, 1e-13);
    nlopt_set_ftol_abs(opt, 1e-22);
    double best = std::numeric_limits<double>::infinity();
    // Whatever NLopt answers (a forced stop, a round-off halt), x holds the best point it found.
    nlopt_optimize(opt, x.data(), &best);
    nlopt_destroy(opt);
    objective.opt = nullptr;
    return best;
}

// The polish: Levenberg-Marquardt (Ceres) on each point's two coordinate residuals, with each
// point's crank angle (free timing) or the first point's (prescribed timing) as variables. Plain
// least squares converges quadratically once near an answer, where the simplex crawls.
constexpr double FeasibilityWeight = 1e3;
// A point's residual where its pose cannot close, in units of the span.
constexpr double Unclosed = 1e3;
// A start's budgets, measured on bench/bench_fit: the global stage only brings the curve near
// the points, and a polish that has not converged in this many iterations rarely does; many
// short starts find the basin of an exact answer sooner than a few long ones.
constexpr int GlobalEvaluations = 200;
constexpr int PolishIterations = 50;

struct PointResidual {
    const Problem* problem;
    StephensonBranches branches;
    std::size_t point;

    bool operator()(const double* linkage, const double* angle, double* residual) const
    {
        const double theta = angle[0] + (problem->prescribed() ? problem->relativeTheta[point] : 0.0);
        Pose pose{};
        // A dyad that cannot close costs far more than any pose that can, so the step that led
        // there is refused and a derivative taken across the limit turns the step away from it.
        // (Reporting a failure instead would end the whole polish at the first such derivative.)
        if (!solvePose(dimensionsOf(linkage), branches, theta, pose)) {
            residual[0] = residual[1] = Unclosed;
            return true;
        }
        residual[0] = pose.x[CouplerPointSlot] + linkage[VarOx] - problem->points[point].x;
        residual[1] = pose.y[CouplerPointSlot] + linkage[VarOy] - problem->points[point].y;
        return true;
    }
};

// Keeps the polish among the linkages its start searches: zero while the candidate is one, so it
// weighs nothing there, and grows with the distance from one. A rocking candidate's points must
// each close on their own branches, which their residuals see to.
struct FeasibleResidual {
    StephensonBranches branches;
    Motion motion;
    Objective* objective;

    bool operator()(const double* linkage, double* residual) const
    {
        objective->count();
        const DimensionSet d = dimensionsOf(linkage);
        residual[0] = FeasibilityWeight
            * (motion == Motion::FullTurn ? violation(d, branches, nullptr, nullptr) : linkViolation(d));
        return true;
    }
};

// Ends the polish on time, on the stop flag, or once every point is as close as a fit needs.
class PolishWatch : public ceres::IterationCallback {
public:
    PolishWatch(const Objective& objective, double convergedCost)
        : objective_(objective), convergedCost_(convergedCost)
    {
    }
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override
    {
        if (Clock::now() >= objective_.deadline || (objective_.stop && objective_.stop->load()))
            return ceres::SOLVER_ABORT;
        if (summary.cost <= convergedCost_)
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        return ceres::SOLVER_CONTINUE;
    }

private:
    const Objective& objective_;
    double convergedCost_;
};

// Polishes x (the fifteen variables, then the angles) in place, each point on its own branches;
// x keeps its value when the polish fails to make a usable step.
void polish(const Problem& problem, Objective& objective,
            const std::vector<StephensonBranches>& pointBranches, std::vector<double>& x,
            const Bounds& bounds)
{
    const std::vector<double> before = x;
    ceres::Problem leastSquares;
    double* linkage = x.data();
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        double* angle = problem.prescribed() ? &x[LinkageVariables] : &x[LinkageVariables + k];
        leastSquares.AddResidualBlock(
            new ceres::NumericDiffCostFunction<PointResidual, ceres::CENTRAL, 2, LinkageVariables, 1>(
                new PointResidual{&problem, pointBranches[k], k}),
            nullptr, linkage, angle);
    }
    leastSquares.AddResidualBlock(
        new ceres::NumericDiffCostFunction<FeasibleResidual, ceres::CENTRAL, 1, LinkageVariables>(
            new FeasibleResidual{objective.branches, objective.motion, &objective}),
        nullptr, linkage);
    for (int v = 0; v < LinkageVariables; ++v) {
        leastSquares.SetParameterLowerBound(linkage, v, bounds.lower[v]);
        leastSquares.SetParameterUpperBound(linkage, v, bounds.upper[v]);
    }

    // Ceres's cost is half the sum of squares.
    const double converged = ConvergedFraction * ConvergedFraction / 2;
    PolishWatch watch(objective, converged);
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.max_num_iterations = PolishIterations;
    options.function_tolerance = 1e-20;
    options.gradient_tolerance = 1e-30;
    options.parameter_tolerance = 1e-16;
    options.num_threads = 1;  // the fit's threads run whole starts
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    options.callbacks.push_back(&watch);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &leastSquares, &summary);
    if (!summary.IsSolutionUsable())
        x = before;
}

// A random full-turn candidate, built link by link so that each dyad closes at every angle: the
// crank tip's distance from B and joint 5's from G span known ranges, and the links that meet
// there are drawn to bridge them with room to spare. Rejection from the whole box would waste
// thousands of draws per candidate.
std::vector<double> randomStart(std::mt19937_64& random, const Bounds& bounds,
                                const StephensonBranches& branches)
{
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, std::max(low, high))(random);
    };
    std::vector<double> x(LinkageVariables);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        x[VarOx] = uniform(bounds.lower[VarOx], bounds.upper[VarOx]);
        x[VarOy] = uniform(bounds.lower[VarOy], bounds.upper[VarOy]);
        x[VarA] = uniform(0.05, 0.6);
        const double toB = uniform(x[VarA] + 0.05, 2.5);
        const double angleB = uniform(0, 2 * std::numbers::pi);
        x[VarBx] = toB * std::cos(angleB);
        x[VarBy] = toB * std::sin(angleB);
        // |c - b| < |B| - a and c + b > |B| + a.
        x[VarC] = uniform(0.1, 2.5);
        x[VarB] = uniform(std::max(toB + x[VarA] - x[VarC], x[VarC] - (toB - x[VarA])) + 0.02,
                          std::min(x[VarC] + toB - x[VarA], MaxLength) - 0.02);
        x[VarD] = uniform(0.1, 2.5);
        x[VarE] = uniform(std::abs(x[VarC] - x[VarD]) + 0.02, x[VarC] + x[VarD] - 0.02);
        x[VarGx] = uniform(bounds.lower[VarGx], bounds.upper[VarGx]);
        x[VarGy] = uniform(bounds.lower[VarGy], bounds.upper[VarGy]);
        // Joint 5's nearest and farthest distance from G over a turn.
        DimensionSet d = dimensionsOf(x.data());
        d.f = d.g = d.h = d.i = 1;
        double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
        Pose pose{};
        bool closes = true;
        for (int j = 0; j < Samples && closes; ++j) {
            solvePose(d, branches, 2 * std::numbers::pi * j / Samples, pose);
            const double toG = std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
            nearest = std::min(nearest, toG);
            farthest = std::max(farthest, toG);
        }
        // |f - g| < nearest and f + g > farthest.
        x[VarF] = uniform(0.1, 2.5);
        x[VarG] = uniform(std::max(farthest - x[VarF], x[VarF] - nearest) + 0.02,
                          std::min(x[VarF] + nearest, MaxLength) - 0.02);
        x[VarH] = uniform(0.1, 2.5);
        x[VarI] = uniform(std::abs(x[VarF] - x[VarH]) + 0.02, x[VarF] + x[VarH] - 0.02);
        bool inside = true;
        for (int v = 0; v < LinkageVariables; ++v)
            inside = inside && x[v] >= bounds.lower[v] && x[v] <= bounds.upper[v];
        if (inside && violation(dimensionsOf(x.data()), branches, nullptr, nullptr) == 0)
            break;
    }
    return x;
}

// Scales a candidate about joint 1 and moves it so that its sampled coupler curve has the
// points' centroid and root mean square radius: a start whose curve already lies over the points
// leaves the search only the shape to find. Scaling keeps a full-turn linkage full-turn, up to
// the closing margin, which is checked again.
void placeOverPoints(const Problem& problem, std::vector<double>& x, const StephensonBranches& branches,
                     Motion motion, const Bounds& bounds, SampledPath& path)
{
    if (candidatePath(dimensionsOf(x.data()), branches, motion, path) > 0)
        return;
    const auto spread = [](const double* px, const double* py, std::size_t n, double& cx, double& cy) {
        cx = cy = 0;
        for (std::size_t k = 0; k < n; ++k) {
            cx += px[k] / static_cast<double>(n);
            cy += py[k] / static_cast<double>(n);
        }
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k)
            sum += (px[k] - cx) * (px[k] - cx) + (py[k] - cy) * (py[k] - cy);
        return std::sqrt(sum / static_cast<double>(n));
    };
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
    if (candidatePath(dimensionsOf(scaled.data()), branches, motion, path) > 0)
        scaled = x, scale = 1;
    scaled[VarOx] = std::clamp(pointCx - scale * curveCx, bounds.lower[VarOx], bounds.upper[VarOx]);
    scaled[VarOy] = std::clamp(pointCy - scale * curveCy, bounds.lower[VarOy], bounds.upper[VarOy]);
    x = std::move(scaled);
}

// A random rocking candidate: links drawn from the box until the crank moves it through at least
// MinPathSamples samples.
std::vector<double> randomRockingStart(std::mt19937_64& random, const Bounds& bounds,
                                       const StephensonBranches& branches, SampledPath& path)
{
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, std::max(low, high))(random);
    };
    std::vector<double> x(LinkageVariables);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        for (int v = 0; v < LinkageVariables; ++v)
            x[v] = uniform(bounds.lower[v], bounds.upper[v]);
        for (int v : LengthVariables)
            x[v] = uniform(0.1, 2.5);
        x[VarA] = uniform(0.05, MaxCrank);
        x[VarE] = uniform(std::abs(x[VarC] - x[VarD]) + 0.02, x[VarC] + x[VarD] - 0.02);
        x[VarI] = uniform(std::abs(x[VarF] - x[VarH]) + 0.02, x[VarF] + x[VarH] - 0.02);
        if (candidatePath(dimensionsOf(x.data()), branches, Motion::Rocking, path) == 0)
            break;
    }
    return x;
}

// Each point's crank angle and branches on a candidate's sampled path: those of its nearest
// sample.
struct NearestSamples {
    std::vector<double> angles;
    std::vector<StephensonBranches> branches;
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
    }
    return nearest;
}

double worstPointDistance(const Problem& problem, const std::vector<double>& x,
                          const std::vector<StephensonBranches>& pointBranches)
{
    const DimensionSet d = dimensionsOf(x.data());
    double worst = 0;
    Pose pose{};
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        const double theta
            = problem.prescribed() ? x[LinkageVariables] + problem.relativeTheta[k] : x[LinkageVariables + k];
        if (!solvePose(d, pointBranches[k], theta, pose))
            return std::numeric_limits<double>::infinity();
        worst = std::max(worst,
                         std::hypot(pose.x[CouplerPointSlot] + x[VarOx] - problem.points[k].x,
                                    pose.y[CouplerPointSlot] + x[VarOy] - problem.points[k].y));
    }
    return worst;
}

// Free timing alternates the kinds of linkage from start to start; prescribed timing needs a
// crank that turns one way, so a full turn.
Motion motionOfStart(const Problem& problem, int start)
{
    return !problem.prescribed() && start % 2 == 1 ? Motion::Rocking : Motion::FullTurn;
}

StartResult runStart(const Problem& problem, std::uint64_t seed, int start, Clock::time_point deadline,
                     const std::atomic<bool>* stop)
{
    std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                        static_cast<std::uint32_t>(start)};
    std::mt19937_64 random(seeds);
    StartResult result;
    for (std::int32_t& branch : result.branches)
        branch = (random() & 1) ? +1 : -1;

    const Bounds bounds = linkageBounds();
    auto objective = std::make_unique<Objective>();
    objective->problem = &problem;
    objective->branches = result.branches;
    objective->motion = motionOfStart(problem, start);
    objective->deadline = deadline;
    objective->stop = stop;

    const double converged = ConvergedFraction * ConvergedFraction;
    std::vector<double> x = objective->motion == Motion::FullTurn
        ? randomStart(random, bounds, result.branches)
        : randomRockingStart(random, bounds, result.branches, objective->path);
    placeOverPoints(problem, x, result.branches, objective->motion, bounds, objective->path);

    // Global stage: free timing weighs the distance from the whole sampled curve, so no angle
    // needs guessing; prescribed timing has only the first point's angle to find.
    if (problem.prescribed()) {
        Bounds timed = bounds;
        x.push_back(std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random));
        timed.lower.push_back(-4 * std::numbers::pi);
        timed.upper.push_back(4 * std::numbers::pi);
        minimise(NLOPT_LN_SBPLX, *objective, timedObjective, x, timed, 3000, converged);
        result.pointBranches.assign(problem.points.size(), result.branches);
    } else {
        minimise(NLOPT_LN_SBPLX, *objective, sampledCurveObjective, x, bounds, GlobalEvaluations, converged);
        // Polish: each point gets the crank angle and branches of its nearest sample, so the
        // distance is exact.
        candidatePath(dimensionsOf(x.data()), result.branches, objective->motion, objective->path);
        NearestSamples nearest = nearestSamples(problem, x, objective->path);
        x.insert(x.end(), nearest.angles.begin(), nearest.angles.end());
        result.pointBranches = std::move(nearest.branches);
    }
    polish(problem, *objective, result.pointBranches, x, bounds);
    const DimensionSet d = dimensionsOf(x.data());
    const bool feasible = objective->motion == Motion::FullTurn
        ? violation(d, result.branches, nullptr, nullptr) == 0
        : linkViolation(d) == 0;
    result.worstPoint = feasible ? worstPointDistance(problem, x, result.pointBranches)
                                 : std::numeric_limits<double>::infinity();
    result.x = std::move(x);
    result.evaluations = objective->evaluations;
    result.done = true;
    return result;
}

// The linkage of a start in the points' units, with joint 1's place.
struct Answer {
    DimensionSet dimensions{};
    double originX = 0, originY = 0;
};

Answer answerOf(const Problem& problem, const StartResult& start)
{
    const double s = problem.span;
    const double* x = start.x.data();
    Answer answer;
    answer.dimensions = dimensionsOf(x);
    for (double DimensionSet::*member :
         {&DimensionSet::a, &DimensionSet::Bx, &DimensionSet::By, &DimensionSet::c, &DimensionSet::b,
          &DimensionSet::d, &DimensionSet::e, &DimensionSet::Gx, &DimensionSet::Gy, &DimensionSet::f,
          &DimensionSet::g, &DimensionSet::h, &DimensionSet::i})
        answer.dimensions.*member *= s;
    answer.originX = problem.centreX + s * x[VarOx];
    answer.originY = problem.centreY + s * x[VarOy];
    return answer;
}

int roundedPixel(double value)
{
    // The sketch's own range; a value outside it (never for a finite pose) is held at its edge.
    if (!(value >= 0))
        return 0;
    if (!(value <= FitSketchSize))
        return FitSketchSize;
    return static_cast<int>(std::lround(value));
}

// The eight joints of a model's first solved row, scaled into the sketch area with a margin, y down.
InputSketch clicksOfFirstRow(const LinkageModel& model)
{
    constexpr double Margin = 16;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int slot = 0; slot < JointCount; ++slot) {
        minX = std::min(minX, model.pointX[0][slot]);
        maxX = std::max(maxX, model.pointX[0][slot]);
        minY = std::min(minY, model.pointY[0][slot]);
        maxY = std::max(maxY, model.pointY[0][slot]);
    }
    const double scale = (FitSketchSize - 2 * Margin) / std::max(maxX - minX, maxY - minY);
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    sketch.inputAreaSize = FitSketchSize;
    for (int joint = 1; joint <= JointCount; ++joint) {
        const int slot = SlotOfJoint[joint];
        sketch.clickX[joint] = roundedPixel(Margin + (model.pointX[0][slot] - minX) * scale);
        sketch.clickY[joint] = roundedPixel(Margin + (maxY - model.pointY[0][slot]) * scale);
    }
    return sketch;
}

// The checks an answer must pass as the program will use it: its clicks give back its branches,
// it assembles and sweeps at least 100 rows at the opening step size, and no link is too short.
// Fills the result's linkage and its measured error when it passes.
bool acceptAnswer(const Problem& problem, const std::vector<TargetPoint>& points, const StartResult& start,
                  FitResult& result)
{
    const Answer answer = answerOf(problem, start);
    const DimensionSet& d = answer.dimensions;
    const double shortest = MinLinkFraction * problem.span;
    for (double length : {d.a, d.b, d.c, d.d, d.e, d.f, d.g, d.h, d.i, std::hypot(d.Bx, d.By),
                          std::hypot(d.Gx, d.Gy), std::hypot(d.Gx - d.Bx, d.Gy - d.By)}) {
        if (!(length >= shortest))
            return false;
    }
    // The branches the fit chose, before any clicks carry them.
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, d, InputSketch{});
    for (int k = 1; k <= static_cast<int>(start.branches.size()); ++k)
        model->dyads[k].branch = start.branches[k - 1];
    openMotion(*model, OpeningStepPosition);
    runSweep(*model);
    if (model->stepCount < 100)
        return false;
    const InputSketch clicks = clicksOfFirstRow(*model);
    if (branchesFromSketch(clicks) != start.branches)
        return false;
    const CurveDistance distance = distanceToDrawnCurve(points, d, clicks, answer.originX, answer.originY);
    if (!std::isfinite(distance.max))
        return false;
    result.found = true;
    result.dimensions = d;
    result.clicks = clicks;
    result.originX = answer.originX;
    result.originY = answer.originY;
    result.errorMax = distance.max;
    result.errorRms = distance.rms;
    return true;
}

// A start ends the fit when the search's own measure is exact and its drawn curve passes every
// point within DrawnTolerance of the span (the polyline of the rows cannot pass exactly).
constexpr double DrawnTolerance = 1e-3;
// How many of the closest answers the fit judges on their drawn curves.
constexpr int AnswersJudged = 8;

bool startConverged(const Problem& problem, const std::vector<TargetPoint>& points, const StartResult& start)
{
    if (!(start.worstPoint < ConvergedFraction))
        return false;
    FitResult answer;
    return acceptAnswer(problem, points, start, answer) && answer.errorMax <= DrawnTolerance * problem.span;
}

Problem problemOf(const TargetPoints& targets)
{
    Problem problem;
    double minX = targets.points[0].x, maxX = minX, minY = targets.points[0].y, maxY = minY;
    for (const TargetPoint& p : targets.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    problem.centreX = minX / 2 + maxX / 2;
    problem.centreY = minY / 2 + maxY / 2;
    problem.span = pointSpan(targets.points);
    for (const TargetPoint& p : targets.points)
        problem.points.push_back(
            {(p.x - problem.centreX) / problem.span, (p.y - problem.centreY) / problem.span});
    for (double degrees : targets.crankDegrees)
        problem.relativeTheta.push_back(std::fmod(degrees, 360.0) * (std::numbers::pi / 180));
    return problem;
}

}  // namespace

CurveDistance distanceToDrawnCurve(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                                   const InputSketch& sketch, double originX, double originY)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, sketch, JudgingStepPosition);
    const int rows = std::clamp(model->stepCount, 0, MaxSteps);
    CurveDistance distance{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    if (rows == 0 || points.empty())
        return distance;
    const int coupler = CouplerPointSlot;
    double sum = 0, worst = 0;
    for (const TargetPoint& p : points) {
        const double px = p.x - originX, py = p.y - originY;
        double best = squaredDistanceToSegment(px, py, model->pointX[0][coupler], model->pointY[0][coupler],
                                               model->pointX[0][coupler], model->pointY[0][coupler]);
        for (int row = 1; row < rows; ++row)
            best = std::min(best,
                            squaredDistanceToSegment(
                                px, py, model->pointX[row - 1][coupler], model->pointY[row - 1][coupler],
                                model->pointX[row][coupler], model->pointY[row][coupler]));
        sum += best;
        worst = std::max(worst, best);
    }
    distance.max = std::sqrt(worst);
    distance.rms = std::sqrt(sum / static_cast<double>(points.size()));
    return distance;
}

std::string stopName(FitStop stop)
{
    switch (stop) {
    case FitStop::Converged: return "converged";
    case FitStop::Budget: return "budget";
    case FitStop::TimeLimit: return "time limit";
    case FitStop::Stopped: return "stopped";
    }
    return "budget";
}

FitResult fitPoints(const TargetPoints& targets, const FitSettings& settings)
{
    const Clock::time_point began = Clock::now();
    const double limit = std::clamp(settings.timeLimit, 0.0, 1e6);
    const Clock::time_point deadline
        = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    const Problem problem = problemOf(targets);
    const std::atomic<bool>* stop = settings.stop;

    const int maxStarts = std::clamp(settings.maxStarts, 1, 100000);
    std::vector<StartResult> starts(maxStarts);
    std::mutex mutex;  // guards nextStart, firstConverged and the progress figures
    int nextStart = 0;
    int firstConverged = maxStarts;
    long long evaluations = 0;
    double bestError = -1;

    // Workers take starts in increasing order and take none past a start that converged, so
    // every start up to the first that converged is finished, whichever thread ran it.
    auto worker = [&](bool reports) {
        for (;;) {
            int start;
            {
                std::lock_guard lock(mutex);
                if (nextStart >= firstConverged || Clock::now() >= deadline || (stop && stop->load()))
                    return;
                start = nextStart++;
            }
            StartResult result = runStart(problem, settings.seed, start, deadline, stop);
            const bool converged = startConverged(problem, targets.points, result);
            FitProgress progress;
            {
                std::lock_guard lock(mutex);
                if (converged)
                    firstConverged = std::min(firstConverged, start);
                evaluations += result.evaluations;
                if (std::isfinite(result.worstPoint)
                    && (bestError < 0 || result.worstPoint * problem.span < bestError))
                    bestError = result.worstPoint * problem.span;
                starts[start] = std::move(result);
                progress.bestError = bestError;
                progress.evaluations = evaluations;
            }
            if (reports && settings.progress) {
                progress.seconds = std::chrono::duration<double>(Clock::now() - began).count();
                progress.timeLimit = limit;
                settings.progress(progress);
            }
        }
    };

    // The caller's thread searches too, and is the one that reports progress.
    const int threads = std::clamp(settings.threads, 1, 64);
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker, false);
    worker(true);
    for (std::thread& thread : pool)
        thread.join();

    FitResult result;
    // The starts weighed: those up to the first that converged, or all that finished.
    const int weighed = std::min(firstConverged + 1, maxStarts);
    std::vector<int> order;
    long long weighedEvaluations = 0;
    for (int start = 0; start < weighed; ++start) {
        if (starts[start].done) {
            order.push_back(start);
            weighedEvaluations += starts[start].evaluations;
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int p, int q) { return starts[p].worstPoint < starts[q].worstPoint; });
    // The closest answers by the search's measure, judged on their drawn curves: a rocking
    // linkage's may not pass every point on the branches the search took.
    int judged = 0;
    for (int start : order) {
        FitResult answer;
        if (!acceptAnswer(problem, targets.points, starts[start], answer))
            continue;
        if (!result.found || answer.errorMax < result.errorMax)
            result = answer;
        if (++judged == AnswersJudged)
            break;
    }
    result.evaluations = weighedEvaluations;
    result.starts = static_cast<int>(order.size());
    result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (firstConverged < maxStarts)
        result.stopped = FitStop::Converged;
    else if (stop && stop->load())
        result.stopped = FitStop::Stopped;
    else if (static_cast<int>(order.size()) < maxStarts)
        result.stopped = FitStop::TimeLimit;
    else
        result.stopped = FitStop::Budget;
    return result;
}

}  // namespace fit
