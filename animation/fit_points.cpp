// The fit's points over the frame; see fit_points.h.
#include "animation/fit_points.h"

#include "model/curve_distance.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Half the arm of a cross, in logical pixels.
constexpr double CrossArm = 4.0;

// A point is drawn only this far outside the view at most, so no huge value reaches the painter.
constexpr double DrawLimit = 1 << 20;

// The points' crosses and the lines that state their distance share one green.
const QColor PointsGreen(0, 130, 0);

}  // namespace

double largestCurveDistance(const LinkageModel& model, const std::vector<FitPoint>& points)
{
    std::vector<CurvePoint> at;
    at.reserve(points.size());
    for (const FitPoint& p : points)
        at.push_back({p.x, p.y});
    return distanceToCurve(at, drawnCouplerCurve(model)).max;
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
    painter.setPen(QPen(PointsGreen, 1.5));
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

void FitPointsLayer::paint(QPainter& painter, const LinkageModel& model, const ViewState& view,
                           const std::vector<FitPoint>& points)
{
    if (points.empty())
        return;
    if (measuredSweep_.changed(model) || measuredPoints_ != points) {
        measuredPoints_ = points;
        distance_ = largestCurveDistance(model, points);
    }
    drawFitPoints(painter, view, points);
    painter.setFont(frameTitleFont());
    painter.setPen(PointsGreen);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // In the linkage's own units, as its dimensions are, and as the share of the points' span
    // that the fit measures its errors in: two lines, so that both fit the view at its least width.
    QString figure = QStringLiteral("The curve has no rows to measure the points against.");
    QString share;
    if (std::isfinite(distance_)) {
        figure = QStringLiteral("Largest distance from the curve to the points: %1 units")
                     .arg(distance_, 0, 'g', 4);
        const double span = pointsSpan(points);
        if (span > 0 && std::isfinite(distance_ / span))
            share = QStringLiteral("(%1% of their span)").arg(100 * (distance_ / span), 0, 'g', 3);
    }
    const int foot = view.viewHeight - 26;
    painter.drawText(QPoint(8, share.isEmpty() ? foot : foot - 18), figure);
    if (!share.isEmpty())
        painter.drawText(QPoint(8, foot), share);
    painter.setBackgroundMode(Qt::TransparentMode);
}
