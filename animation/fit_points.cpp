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
    const int last = curveClosed(model) ? rows : rows - 1;
    const auto x = [&](int row) { return model.pointX[row % rows][CouplerPointSlot]; };
    const auto y = [&](int row) { return model.pointY[row % rows][CouplerPointSlot]; };
    double worst = 0.0;
    for (const FitPoint& p : points) {
        double best = squaredDistanceToSegment(p.x, p.y, x(0), y(0), x(0), y(0));
        for (int row = 0; row < last; ++row)
            best = std::min(best, squaredDistanceToSegment(p.x, p.y, x(row), y(row), x(row + 1), y(row + 1)));
        worst = std::max(worst, best);
    }
    return std::sqrt(worst);
}

void drawFitPoints(QPainter& painter, const ViewState& view, const std::vector<FitPoint>& points)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0, 130, 0), 1.5));
    const ViewTransform transform = viewTransform(view);
    for (const FitPoint& p : points) {
        const double x = transform.pixelX(p.x);
        const double y = transform.pixelY(p.y);
        if (!(std::abs(x) < DrawLimit && std::abs(y) < DrawLimit))
            continue;
        painter.drawLine(QPointF(x - CrossArm, y - CrossArm), QPointF(x + CrossArm, y + CrossArm));
        painter.drawLine(QPointF(x - CrossArm, y + CrossArm), QPointF(x + CrossArm, y - CrossArm));
    }
    painter.restore();
}
