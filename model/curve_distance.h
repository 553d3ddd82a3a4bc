// The coupler curve as the frame draws it, and the distance from points to it: the one measure the
// fit judges its answers by and the animation page shows over a fitted linkage.
#pragma once

#include "model/linkage.h"

#include <cstddef>
#include <vector>

struct CurvePoint {
    double x = 0;
    double y = 0;
};

// The coupler point of every solved row in sweep order; the frame joins the last row back to the
// first when `closed`, and a point near that join is near the curve a user sees.
struct DrawnCurve {
    std::vector<CurvePoint> points;
    bool closed = false;
};

// The model's drawn coupler curve, moved by (moveX, moveY); closed as curveClosed says.
DrawnCurve drawnCouplerCurve(const LinkageModel& model, double moveX = 0, double moveY = 0);

double squaredDistanceToSegment(double px, double py, double ax, double ay, double bx, double by);

struct CurveDistance {
    double max = 0;
    double rms = 0;
};

// The largest and the root mean square distance of the points from the drawn curve; infinite when
// there is no point or no row. Measured in units of the points' span, so that a distance neither
// vanishes nor overflows where the points are tiny or huge. When `loopSegments` is given, it
// receives for each point the segment of the curve taken as a closed loop (segment k joins row k
// to the next, the last to the first) that the point lies nearest: its place along the loop.
CurveDistance distanceToCurve(const std::vector<CurvePoint>& points, const DrawnCurve& curve,
                              std::vector<std::size_t>* loopSegments = nullptr);
