// The fit's points over the frame; see fit_points.h.
#include "animation/fit_points.h"

#include "model/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Half the arm of a cross, in logical pixels.
constexpr double CrossArm = 4.0;

// A point is drawn only this far outside the view at most, so no huge value reaches the painter.
constexpr double DrawLimit = 1 << 20;

double squaredDistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = ax + t * dx - px;
    const double y = ay + t * dy - py;
    return x * x + y * y;
}

}  // namespace

double largestCurveDistance(const LinkageModel& model, const std::vector<FitPoint>& points)
{
    const int rows = solvedSteps(model);
    if (rows == 0 || points.empty())
        return std::numeric_limits<double>::infinity();
    // Measured in a power of two near the largest coordinate, and scaled back: the squares of a
    // linkage of any size the fit accepts then stay within a double (3e154 squared overflows,
    // 3e-160 squared vanishes), and a power of two changes no rounding of an ordinary one.
    double largest = 0.0;
    const auto take = [&largest](double value) {
        if (std::isfinite(value))
            largest = std::max(largest, std::abs(value));
    };
    for (int row = 0; row < rows; ++row) {
        take(model.pointX[row][CouplerPointSlot]);
        take(model.pointY[row][CouplerPointSlot]);
    }
    for (const FitPoint& p : points) {
        take(p.x);
        take(p.y);
    }
    int exponent = 0;
    if (largest > 0.0)
        std::frexp(largest, &exponent);
    const auto unit = [exponent](double value) { return std::ldexp(value, -exponent); };

    const int last = curveClosed(model) ? rows : rows - 1;
    const auto x = [&](int row) { return unit(model.pointX[row % rows][CouplerPointSlot]); };
    const auto y = [&](int row) { return unit(model.pointY[row % rows][CouplerPointSlot]); };
    double worst = 0.0;
    for (const FitPoint& p : points) {
        const double px = unit(p.x);
        const double py = unit(p.y);
        double best = squaredDistanceToSegment(px, py, x(0), y(0), x(0), y(0));
        for (int row = 0; row < last; ++row)
            best = std::min(best, squaredDistanceToSegment(px, py, x(row), y(row), x(row + 1), y(row + 1)));
        worst = std::max(worst, best);
    }
    return std::ldexp(std::sqrt(worst), exponent);
}

double pointsSpan(const std::vector<FitPoint>& points)
{
    if (points.empty())
        return 0.0;
    double left = points[0].x, right = left, bottom = points[0].y, top = bottom;
    for (const FitPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    // Halves first: a span near the largest double stays finite.
    return 2 * std::max(right / 2 - left / 2, top / 2 - bottom / 2);
}

void drawFitPoints(QPainter& painter, const ViewState& view, const std::vector<FitPoint>& points)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0, 130, 0), 1.5));
    for (const FitPoint& p : points) {
        const double x = view.pixelScale * p.x + view.originX;
        const double y = -view.pixelScale * p.y + view.originY;
        if (!(std::abs(x) < DrawLimit && std::abs(y) < DrawLimit))
            continue;
        painter.drawLine(QPointF(x - CrossArm, y - CrossArm), QPointF(x + CrossArm, y + CrossArm));
        painter.drawLine(QPointF(x - CrossArm, y + CrossArm), QPointF(x + CrossArm, y - CrossArm));
    }
    painter.restore();
}
