// A yardstick apart from the program's own curves: the coupler curve solved pose by pose at many
// evenly spaced crank angles, and the largest distance from points to it.
#pragma once

#include "model/curve_distance.h"
#include "model/pose.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace testkit {

// The largest distance from the points to the coupler curve of the linkage on `branches`, moved by
// (originX, originY), solved at `samples` crank angles of a whole turn (those where it closes); a
// finer turn than any the program draws, so a distance the program reports should come close.
inline double farthestFromFineCurve(const std::vector<CurvePoint>& points, const DimensionSet& dimensions,
                                    const StephensonBranches& branches, double originX, double originY,
                                    int samples)
{
    std::vector<std::complex<double>> curve;
    Pose pose{};
    for (int j = 0; j < samples; ++j) {
        if (solvePose(dimensions, branches, 2 * std::numbers::pi * j / samples, pose))
            curve.emplace_back(pose.x[CouplerPointSlot] + originX, pose.y[CouplerPointSlot] + originY);
    }
    double worst = 0;
    for (const CurvePoint& p : points) {
        double best = INFINITY;
        for (const auto& z : curve)
            best = std::min(best, std::abs(z - std::complex<double>(p.x, p.y)));
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace testkit
