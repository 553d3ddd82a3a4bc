// The distance from points to the drawn coupler curve; see curve_distance.h.
#include "model/curve_distance.h"

#include "model/bounding_box.h"
#include "model/figure.h"
#include "model/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Takes a linkage's coupler curve from its solved rows as a chain of points, and measures how far
// given points lie from that chain. The distance function compares each point with every segment
// through the segment helper, working in squared distances scaled by the points' span, and takes
// roots and scales back only at the end.
DrawnCurve drawnCouplerCurve(const LinkageModel& model, double moveX, double moveY)
{
    const LinkageFigure figure = linkageFigure(model);
    const int slot = figure.couplerSlot;
    DrawnCurve curve;
    curve.points.reserve(static_cast<std::size_t>(figure.curveRows));
    for (int row = 0; row < figure.curveRows; ++row)
        curve.points.push_back({model.pointX[row][slot] + moveX, model.pointY[row][slot] + moveY});
    curve.closed = figure.curveCloses;
    return curve;
}

double squaredDistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // The projection falls at fraction t, and clamping keeps the foot on the segment. From (0,0)
    // to (4,0), point (6,3) gives t = 1.5, clamped to 1, so the result is 4 + 9 = 13. A segment
    // without length keeps t at 0 and measures to its start.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

CurveDistance distanceToCurve(const std::vector<CurvePoint>& points, const DrawnCurve& curve,
                              std::vector<std::size_t>* loopSegments)
{
    constexpr double Infinite = std::numeric_limits<double>::infinity();
    // Cleared before the early return, so a caller's old entries do not survive an empty input.
    if (loopSegments)
        loopSegments->clear();
    const std::size_t n = curve.points.size();
    if (n == 0 || points.empty())
        return {Infinite, Infinite};
    BoundingBox box;
    for (const CurvePoint& p : points)
        box.add(p.x, p.y);
    const double span = box.span();
    // A single point, or coinciding ones, has span 0; dividing by 1 instead keeps the coordinates
    // finite.
    const double unit = span > 0 && std::isfinite(span) ? span : 1.0;
    std::vector<CurvePoint> scaled(n);
    for (std::size_t k = 0; k < n; ++k)
        scaled[k] = {curve.points[k].x / unit, curve.points[k].y / unit};
    double sum = 0, worst = 0;
    for (const CurvePoint& p : points) {
        const double px = p.x / unit, py = p.y / unit;
        double onDrawn = Infinite, onLoop = Infinite;
        std::size_t nearest = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const CurvePoint& a = scaled[k];
            const CurvePoint& b = scaled[k + 1 < n ? k + 1 : 0];
            const double d2 = squaredDistanceToSegment(px, py, a.x, a.y, b.x, b.y);
            // The undrawn join counts here even on an open curve; on a tie the earlier segment
            // stays.
            if (d2 < onLoop) {
                onLoop = d2;
                nearest = k;
            }
            // The join from the last row to the first is drawn only on a closed curve.
            if (k + 1 < n || curve.closed)
                onDrawn = std::min(onDrawn, d2);
        }
        // A single row is drawn as its point.
        if (n == 1)
            onDrawn = onLoop;
        sum += onDrawn;
        worst = std::max(worst, onDrawn);
        if (loopSegments)
            loopSegments->push_back(nearest);
    }
    return {std::sqrt(worst) * unit, std::sqrt(sum / static_cast<double>(points.size())) * unit};
}
