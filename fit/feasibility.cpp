// Feasibility: how far a candidate is from a linkage the fit may answer with. Every measure is 0
// on such a linkage and grows with the distance from one, so the search can walk back to them.
#include "fit/fit_internal.h"

#include <cmath>

namespace fit::detail {

namespace {

double shortfall(double margin, double needed) { return margin < needed ? needed - margin : 0.0; }

}  // namespace

double apexDistanceFromG(const DimensionSet& d, const Pose& pose)
{
    return std::hypot(pose.x[TriangleApexSlot] - d.Gx, pose.y[TriangleApexSlot] - d.Gy);
}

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

double closedFormViolation(const DimensionSet& d)
{
    // The crank tip runs on a circle about joint 1, so its distance from B spans |B| - a to |B| + a.
    const double toB = std::hypot(d.Bx, d.By);
    return linkViolation(d)
        + (shortfall(d.c + d.b - (toB + d.a), ClosingMargin)
           + shortfall(std::abs(toB - d.a) - std::abs(d.c - d.b), ClosingMargin));
}

double fullTurnViolation(const DimensionSet& d, const StephensonBranches& branches, double* curveX,
                         double* curveY)
{
    double v = closedFormViolation(d);
    if (v > 0)
        return v;
    // Joint 5's distance from G has no closed form: sampled.
    Pose pose{};
    for (int j = 0; j < Samples; ++j) {
        const bool closed = solvePose(d, branches, sampleAngle(j), pose);
        const double toG = apexDistanceFromG(d, pose);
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

double violationFor(Motion motion, const DimensionSet& d, const StephensonBranches& branches)
{
    return motion == Motion::FullTurn ? fullTurnViolation(d, branches) : linkViolation(d);
}

}  // namespace fit::detail
