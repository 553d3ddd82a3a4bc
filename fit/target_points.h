// The points a path synthesis aims at: read from CSV text (`x,y` or `x,y,crank_deg`, one point a
// line) and checked, with the first thing wrong named in a user's words. The command line and the
// fit dialog read points files through this one reader.
#pragma once

#include "model/bounding_box.h"
#include "model/curve_distance.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fit {

inline constexpr int MinTargetPoints = 3;
inline constexpr int MaxTargetPoints = 2000;

// A points file holds at most two thousand short lines; anything this large is not one, and is refused
// before a byte of it is read as points.
inline constexpr std::size_t MaxPointsFileBytes = 1024 * 1024;

// The spans the fit measures with a double's full precision. Below the smallest, the answer's
// shortest link (MinLinkFraction, a thousandth of the span) would be subnormal, and the points'
// own differences carry only a few bits (at 1e-320 the plot's scale becomes infinite); above the
// largest, a linkage a few spans across no longer fits in a double.
inline constexpr double MinPointSpan = 1e3 * std::numeric_limits<double>::min();
inline constexpr double MaxPointSpan = 1e-3 * std::numeric_limits<double>::max();

// A point in the plane, as the drawn curve's rows are.
using TargetPoint = CurvePoint;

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

// Strict and all-or-nothing: a UTF-8 byte-order mark (as spreadsheets save CSV) is skipped, then
// the header `x,y` or `x,y,crank_deg`, then one point a line in the C locale; blank lines and
// lines that start with `#` (comments, before or after the header) are skipped. Text longer than MaxPointsFileBytes is refused. The points must then pass
// checkTargetPoints, whose messages about crank angles name the lines.
TargetPointsReading readTargetPoints(std::string_view text);

// Empty when the points can be fitted: MinTargetPoints to MaxTargetPoints points and angles, all
// finite, no point the same as the one before it, not all in one place, a span from MinPointSpan
// to MaxPointSpan, and no two places at one crank angle (angles a whole turn apart are one: the
// crank passes there once a turn). Points on one line are a fair target (straight-line motion).
std::string checkTargetPoints(const TargetPoints& targets);

// Whether prescribed crank angles, taken in the file's order, pass the points one way round within
// one turn: all increasing, or all decreasing, by 360 degrees at most in all. Angles a whole turn
// apart are one, as the points reader takes them.
bool crankAnglesInOrder(const std::vector<double>& crankDegrees);

// The points' bounding box; all zero for no points.
BoundingBox pointBox(const std::vector<TargetPoint>& points);

// The larger side of the points' bounding box: the unit of every tolerance of the fit.
double pointSpan(const std::vector<TargetPoint>& points);

}  // namespace fit
