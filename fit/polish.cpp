// The polish: Levenberg-Marquardt (Ceres) on each point's two coordinate residuals, with each
// point's crank angle (free timing) or the first point's (prescribed timing) as variables. Plain
// least squares converges quadratically once near an answer, where the simplex crawls.
#include "fit/fit_internal.h"

#include <ceres/ceres.h>

namespace fit::detail {

namespace {

constexpr double FeasibilityWeight = 1e3;
// A point's residual where its pose cannot close, in units of the span.
constexpr double Unclosed = 1e3;
// What a radian out of order costs: as much as a point a tenth of the span from where it should be.
constexpr double OrderWeightPerRadian = 0.1;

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

// The same distance raised to the fourth power, relative to a scale: least squares on these
// minimises the sum of eighth powers, which leans on the farthest points, as the largest distance
// that judges an answer does.
struct FarthestResidual {
    PointResidual point;
    double scale;

    bool operator()(const double* linkage, const double* angle, double* residual) const
    {
        double r[2];
        point(linkage, angle, r);
        const double squared = (r[0] * r[0] + r[1] * r[1]) / (scale * scale);
        residual[0] = squared * squared;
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
        residual[0] = FeasibilityWeight
            * violationFor(motion, dimensionsOf(linkage), branches, objective->problem->limits);
        return true;
    }
};

// Keeps the points in order on a full turn: the crank angle of each point at or past the one
// before it, the way they run, and the last within a turn of the first. Zero while they are.
struct OrderResidual {
    int direction;
    double allowed;  // 0 between neighbours; a turn from the first to the last

    bool operator()(const double* earlier, const double* later, double* residual) const
    {
        const double behind = allowed - direction * (later[0] - earlier[0]);
        residual[0] = OrderWeightPerRadian * (allowed == 0 ? std::max(0.0, behind) : std::max(0.0, -behind));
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
        if (objective_.ended || objective_.control.over())
            return ceres::SOLVER_ABORT;
        if (summary.cost <= convergedCost_)
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        return ceres::SOLVER_CONTINUE;
    }

private:
    const Objective& objective_;
    double convergedCost_;
};

}  // namespace

void polish(Objective& objective, const std::vector<StephensonBranches>& pointBranches,
            std::vector<double>& x, const Bounds& bounds, double farthestScale, int iterations)
{
    const Problem& problem = *objective.problem;
    const std::vector<double> before = x;
    ceres::Problem leastSquares;
    double* linkage = x.data();
    for (std::size_t k = 0; k < problem.points.size(); ++k) {
        double* angle = problem.prescribed() ? &x[LinkageVariables] : &x[LinkageVariables + k];
        const PointResidual point{&problem, pointBranches[k], k};
        if (farthestScale > 0)
            leastSquares.AddResidualBlock(
                new ceres::NumericDiffCostFunction<FarthestResidual, ceres::CENTRAL, 1, LinkageVariables, 1>(
                    new FarthestResidual{point, farthestScale}),
                nullptr, linkage, angle);
        else
            leastSquares.AddResidualBlock(
                new ceres::NumericDiffCostFunction<PointResidual, ceres::CENTRAL, 2, LinkageVariables, 1>(
                    new PointResidual{point}),
                nullptr, linkage, angle);
    }
    leastSquares.AddResidualBlock(
        new ceres::NumericDiffCostFunction<FeasibleResidual, ceres::FORWARD, 1, LinkageVariables>(
            new FeasibleResidual{objective.branches, objective.motion, &objective}),
        nullptr, linkage);
    if (objective.orderDirection != 0 && problem.points.size() > 1) {
        const int dir = objective.orderDirection;
        auto order = [&](std::size_t p, std::size_t q, double allowed) {
            leastSquares.AddResidualBlock(
                new ceres::NumericDiffCostFunction<OrderResidual, ceres::CENTRAL, 1, 1, 1>(
                    new OrderResidual{dir, allowed}),
                nullptr, &x[LinkageVariables + p], &x[LinkageVariables + q]);
        };
        for (std::size_t k = 1; k < problem.points.size(); ++k)
            order(k - 1, k, 0);
        order(0, problem.points.size() - 1, 2 * std::numbers::pi);
    }
    for (int v = 0; v < LinkageVariables; ++v) {
        leastSquares.SetParameterLowerBound(linkage, v, bounds.lower[v]);
        leastSquares.SetParameterUpperBound(linkage, v, bounds.upper[v]);
    }

    // Ceres's cost is half the sum of squares.
    const double converged = farthestScale > 0 ? 0 : ConvergedFraction * ConvergedFraction / 2;
    PolishWatch watch(objective, converged);
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.max_num_iterations = iterations;
    // Near a minimum, round-off can make a step's predicted decrease non-positive several times
    // in a row. Ceres would then end the solve as a failure, throwing the polish away, and log it
    // on standard error whatever the logging type; shrinking the step until the iterations run
    // out keeps what the polish found, quietly.
    options.max_num_consecutive_invalid_steps = iterations + 1;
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

}  // namespace fit::detail
