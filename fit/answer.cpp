// An answer as a designer reads it: how close its drawn curve passes the points, whether its
// crank turns fully, its worst transmission angle, its size, whether it passes the points in
// order, and which requirements it misses by how much. Measured on the sweep the animation draws.
#include "fit/fit_internal.h"

#include "model/motion.h"

#include <cmath>
#include <memory>

namespace fit {

namespace {

// The smaller of mu and 180 - mu over the extremes of both transmission angles; NaN extremes
// (no row had a value) are left out.
double worstTransmission(const KinematicsSummary& summary)
{
    double worst = 90;
    for (const RowExtreme& extreme : {summary.mu3Min, summary.mu6Min})
        if (!std::isnan(extreme.value))
            worst = std::min(worst, extreme.value);
    for (const RowExtreme& extreme : {summary.mu3Max, summary.mu6Max})
        if (!std::isnan(extreme.value))
            worst = std::min(worst, 180 - extreme.value);
    return worst;
}

}  // namespace

double roundsBeyondOne(const std::vector<TargetPoint>& points, const std::vector<TargetPoint>& curve)
{
    // Only the places along the loop count here, which the join does not change.
    return detail::nearestOnCurve(points, DrawnCurve{curve, true}).roundsBeyondOne;
}

FitAnswer measureAnswer(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                        const InputSketch& sketch, double originX, double originY,
                        const Requirements& requirements)
{
    FitAnswer answer;
    answer.dimensions = dimensions;
    answer.clicks = sketch;
    answer.originX = originX;
    answer.originY = originY;

    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, sketch, JudgingStepPosition);
    const int rows = solvedSteps(*model);
    BoundingBox extent;
    for (int row = 0; row < rows; ++row)
        for (int slot = 0; slot < UsedSlots; ++slot)
            extent.add(model->pointX[row][slot], model->pointY[row][slot]);
    const detail::NearestOnCurve nearest
        = detail::nearestOnCurve(points, drawnCouplerCurve(*model, originX, originY));
    answer.errorMax = nearest.distance.max;
    answer.errorRms = nearest.distance.rms;
    const KinematicsSummary summary = analyseKinematics(*model).summary;
    answer.crank = summary.crank;
    answer.crankRangeDeg = summary.crankRangeDeg;
    answer.transmissionMinDeg = rows > 0 ? worstTransmission(summary) : 0;
    const double diagonal = pointBox(points).diagonal();
    answer.size = diagonal > 0 ? extent.diagonal() / diagonal : std::numeric_limits<double>::infinity();
    const double beyond = nearest.roundsBeyondOne;
    answer.inOrder = rows > 0 && beyond == 0;

    if (requirements.crank == CrankRequirement::FullTurn && answer.crank != CrankMotion::FullTurn)
        answer.misses.push_back(missOf(Requirement::Crank, 360 - (rows > 0 ? answer.crankRangeDeg : 0)));
    if (answer.transmissionMinDeg < requirements.minTransmissionDeg)
        answer.misses.push_back(
            missOf(Requirement::Transmission, requirements.minTransmissionDeg - answer.transmissionMinDeg));
    if (answer.size > requirements.maxSize)
        answer.misses.push_back(missOf(Requirement::Size, answer.size - requirements.maxSize));
    if (requirements.order == OrderRequirement::Given && !answer.inOrder)
        answer.misses.push_back(missOf(Requirement::Order, rows > 0 ? beyond : 1));
    return answer;
}

namespace detail {

bool ranksBefore(const FitAnswer& p, const FitAnswer& q)
{
    if (p.meets() != q.meets())
        return p.meets();
    return p.errorMax < q.errorMax;
}

bool sameAnswer(const StartResult& p, const StartResult& q)
{
    if (p.branches != q.branches)
        return false;
    for (int v = 0; v < LinkageVariables; ++v)
        if (!(std::abs(p.x[static_cast<std::size_t>(v)] - q.x[static_cast<std::size_t>(v)])
              <= DistinctFraction))
            return false;
    return true;
}

}  // namespace detail

}  // namespace fit
