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

Problem problemOf(const TargetPoints& targets)
{
    Problem problem;
    const PointBox box = pointBox(targets.points);
    problem.centreX = box.minX / 2 + box.maxX / 2;
    problem.centreY = box.minY / 2 + box.maxY / 2;
    problem.span = box.span();
    for (const TargetPoint& p : targets.points)
        problem.points.push_back(
            {(p.x - problem.centreX) / problem.span, (p.y - problem.centreY) / problem.span});
    for (double degrees : targets.crankDegrees)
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

double squaredDistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

}  // namespace fit::detail
