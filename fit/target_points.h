// The points a path synthesis aims at: read from CSV text (`x,y` or `x,y,crank_deg`, one point a
// line) and checked, with the first thing wrong named in a user's words.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fit {

inline constexpr int MinTargetPoints = 3;
inline constexpr int MaxTargetPoints = 40;

struct TargetPoint {
    double x = 0;
    double y = 0;
};

struct TargetPoints {
    std::vector<TargetPoint> points;  // y up, any units
    // Prescribed timing: each point's crank angle in degrees relative to the first point's. Empty
    // for free timing.
    std::vector<double> crankDegrees;
};

struct TargetPointsReading {
    std::optional<TargetPoints> targets;  // set when the whole text was accepted
    std::string error;                    // otherwise e.g. `line 4: "1,5" is not a number`
};

// Strict and all-or-nothing: the header `x,y` or `x,y,crank_deg`, then one point a line in the C
// locale; blank lines are skipped. The points must then pass checkTargetPoints.
TargetPointsReading readTargetPoints(std::string_view text);

// Empty when the points can be fitted: MinTargetPoints to MaxTargetPoints points and angles, all
// finite, no point the same as the one before it, and not all in one place. Points on one line are
// a fair target (straight-line motion).
std::string checkTargetPoints(const TargetPoints& targets);

// The points' bounding box; all zero for no points.
struct PointBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double span() const { return std::max(maxX - minX, maxY - minY); }
};
PointBox pointBox(const std::vector<TargetPoint>& points);

// The larger side of the points' bounding box: the unit of every tolerance of the fit.
double pointSpan(const std::vector<TargetPoint>& points);

}  // namespace fit
