// The search space: the fifteen variables and their box, the points in the search's units, and
// the way back from a candidate to a linkage in the points' units.
#include "fit/fit_internal.h"

#include <cmath>
#include <numbers>

namespace fit::detail {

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

TargetPoints searchPoints(const TargetPoints& targets)
{
    const std::size_t count = targets.points.size();
    if (count <= static_cast<std::size_t>(MaxSearchPoints))
        return targets;
    TargetPoints search;
    const bool prescribed = !targets.crankDegrees.empty();
    for (std::size_t run = 0; run < static_cast<std::size_t>(MaxSearchPoints); ++run) {
        const std::size_t first = run * count / MaxSearchPoints;
        const std::size_t end = (run + 1) * count / MaxSearchPoints;
        if (prescribed) {
            const std::size_t middle = first + (end - first) / 2;
            search.points.push_back(targets.points[middle]);
            search.crankDegrees.push_back(targets.crankDegrees[middle]);
            continue;
        }
        // The mean about the run's first point, so that far-off points lose no precision.
        const TargetPoint& origin = targets.points[first];
        double sumX = 0, sumY = 0;
        for (std::size_t k = first; k < end; ++k) {
            sumX += targets.points[k].x - origin.x;
            sumY += targets.points[k].y - origin.y;
        }
        const double n = static_cast<double>(end - first);
        search.points.push_back({origin.x + sumX / n, origin.y + sumY / n});
    }
    return search;
}

namespace {

// A requirement held within its limits; one that is not a number asks for its default.
double heldWithin(double value, double lowest, double highest, double fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, lowest, highest);
}

}  // namespace

Problem problemOf(const TargetPoints& targets, const Requirements& requirements)
{
    Problem problem;
    const BoundingBox box = pointBox(targets.points);
    problem.centreX = box.minX / 2 + box.maxX / 2;
    problem.centreY = box.minY / 2 + box.maxY / 2;
    problem.span = box.span();
    SearchLimits& limits = problem.limits;
    const double minTransmission
        = heldWithin(requirements.minTransmissionDeg, 0.0, Requirements::MaxTransmissionLimit,
                     Requirements{}.minTransmissionDeg);
    // The search samples the motion 48 times a turn and the animation draws it finer: the margins
    // keep what the samples show clear of what the drawn sweep measures between them. Measured
    // on bench/bench_fit: a wider transmission margin shuts the search out of linkages that meet
    // the requirement by less than the margin (a traced path of one fits 3 times worse with 1
    // degree than with 0.3); none leaves the first answer missing it by a hair.
    constexpr double TransmissionMarginDeg = 0.3;
    constexpr double SizeMargin = 0.99;
    limits.transmission = minTransmission > 0;
    limits.cosTransmission
        = std::cos(std::min(minTransmission + TransmissionMarginDeg, 90.0) * (std::numbers::pi / 180));
    // Size is measured against the diagonal of the points' box; the search's unit is its larger side.
    const double diagonal = std::hypot(box.width() / problem.span, box.height() / problem.span);
    limits.maxExtent = heldWithin(requirements.maxSize, Requirements::MinSizeLimit,
                                  Requirements::MaxSizeLimit, Requirements{}.maxSize)
        * diagonal * SizeMargin;
    limits.inOrder = requirements.order == OrderRequirement::Given;
    // A rocker meets a limit position, where a transmission angle is 0 or 180 degrees.
    limits.rockingAllowed = requirements.crank == CrankRequirement::Any && !limits.transmission;
    const TargetPoints search = searchPoints(targets);
    problem.traced = search.points.size() < targets.points.size();
    for (const TargetPoint& p : search.points)
        problem.points.push_back(
            {(p.x - problem.centreX) / problem.span, (p.y - problem.centreY) / problem.span});
    for (double degrees : search.crankDegrees)
        problem.relativeTheta.push_back(std::fmod(degrees, 360.0) * (std::numbers::pi / 180));
    return problem;
}

DimensionSet dimensionsOf(const double* x)
{
    DimensionSet d{};
    for (int v = 0; v < DimensionCount; ++v)
        d.*DimensionNames[v].value = x[v];
    return d;
}

Answer answerOf(const Problem& problem, const double* x)
{
    const double s = problem.span;
    Answer answer;
    for (int v = 0; v < DimensionCount; ++v)
        answer.dimensions.*DimensionNames[v].value = x[v] * s;
    answer.originX = problem.centreX + s * x[VarOx];
    answer.originY = problem.centreY + s * x[VarOy];
    return answer;
}

}  // namespace fit::detail
