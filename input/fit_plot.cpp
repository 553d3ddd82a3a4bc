// The fit dialog's plot: the points clicked, traced or loaded, and the chosen answer's linkage
// turning over its curve; see fit_plot.h.
#include "input/fit_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "model/figure.h"

namespace {

constexpr double PlotMargin = 24;  // pixels around everything the plot shows
// A trace adds a point each time the pointer is this many pixels from the last one it added:
// close enough to follow a curve, far enough that a slow hand does not pile points up.
constexpr double TraceSpacing = 8;
// The previewed crank turns through its rows in about this many ticks, whatever their number,
// so that a fine sweep and a short rocker both move at a pace the eye follows.
constexpr int TicksPerMotion = 120;
constexpr int MotionTickMs = 40;

constexpr double CrossArm = 4;  // pixels from a point's centre to the end of its cross
const QColor CurveColor(0, 0, 255);
const QColor PointColor(200, 0, 0);
const QColor LinkColor(90, 90, 90);
const QColor StrokeColor(230, 140, 140);

}  // namespace

std::vector<fit::TargetPoint> targetPointsOf(const std::vector<QPointF>& points)
{
    std::vector<fit::TargetPoint> targets;
    for (const QPointF& p : points)
        targets.push_back({p.x(), p.y()});
    return targets;
}

LinkagePreview previewOf(const fit::FitAnswer& answer)
{
    const LinkageFigure& figure = answer.figure.figure;
    const std::vector<fit::AnswerFigure::Row>& rows = answer.figure.rows;
    LinkagePreview preview;
    // The rows the fit kept are the figure's curve rows; an answer that kept fewer shows only
    // those it kept.
    const auto at
        = [&](std::size_t row, std::size_t slot) { return QPointF(rows[row].x[slot], rows[row].y[slot]); };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::array<QPointF, JointCount> joints;
        for (std::size_t slot = 0; slot < JointCount; ++slot)
            joints[slot] = at(row, slot);
        preview.rows.push_back(joints);
    }
    // A Stephenson III traces its curve with joint 8; a slot past the kept ones draws no curve.
    const bool traced = figure.couplerSlot >= 0 && figure.couplerSlot < JointCount;
    for (int i = 0; traced && i < figure.curvePointCount(); ++i) {
        const int row = figure.curveRow(i);
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
            preview.curve.push_back(
                at(static_cast<std::size_t>(row), static_cast<std::size_t>(figure.couplerSlot)));
    }
    // A slot outside the joints a row holds is no link of this linkage.
    for (int k = 0; k < figure.linkCount; ++k) {
        const FigureLink& link = figure.links[static_cast<std::size_t>(k)];
        if (link.from < JointCount && link.to < JointCount)
            preview.links.emplace_back(link.from, link.to);
    }
    for (int slot = 0; slot < JointCount; ++slot)
        if (figure.ground[static_cast<std::size_t>(slot)])
            preview.groundSlots.push_back(slot);
    return preview;
}

FitPlot::FitPlot(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Points"));
    setMinimumSize(240, 240);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::ClickFocus);
    motion_.setInterval(MotionTickMs);
    connect(&motion_, &QTimer::timeout, this, &FitPlot::turnCrank);
    frameView();
}

void FitPlot::setPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    preview_ = {};
    motion_.stop();
    frameView();
    update();
    emit pointsChanged();
}

void FitPlot::setPreview(LinkagePreview preview)
{
    preview_ = std::move(preview);
    shownRow_ = 0;
    frameView();
    if (preview_.rows.size() > 1 && isVisible())
        motion_.start();
    else
        motion_.stop();
    update();
}

void FitPlot::showEvent(QShowEvent*)
{
    if (preview_.rows.size() > 1)
        motion_.start();
}

// A hidden plot turns nothing: no timer runs behind a closed dialog.
void FitPlot::hideEvent(QHideEvent*) { motion_.stop(); }

void FitPlot::turnCrank()
{
    const std::size_t rows = preview_.rows.size();
    if (rows < 2)
        return;
    shownRow_ = (shownRow_ + std::max<std::size_t>(1, rows / TicksPerMotion)) % rows;
    update();
}

// Loading, clearing and a new preview reframe the view; a click or a trace adds points where the
// user sees them.
void FitPlot::frameView()
{
    std::vector<fit::TargetPoint> shown = targetPointsOf(points_);
    // A joint that no double can place (never for a finite sweep) would make the view empty.
    const auto add = [&](QPointF p) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            shown.push_back({p.x(), p.y()});
    };
    for (const auto& row : preview_.rows)
        for (const QPointF& joint : row)
            add(joint);
    for (const QPointF& p : preview_.curve)
        add(p);
    if (shown.size() < 2) {
        scale_ = 1;
        centre_ = shown.empty() ? QPointF(width() / 2.0, height() / 2.0) : centre_;
        return;
    }
    const BoundingBox box = fit::pointBox(shown);
    const double span = box.span();
    centre_ = {box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2};
    const double scale = (width() - 2 * PlotMargin) / span;
    scale_ = span > 0 && std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

QPointF FitPlot::toScreen(QPointF point) const
{
    return {width() / 2.0 + (point.x() - centre_.x()) * scale_,
            height() / 2.0 - (point.y() - centre_.y()) * scale_};
}

QPointF FitPlot::toPoints(QPointF screen) const
{
    return {centre_.x() + (screen.x() - width() / 2.0) / scale_,
            centre_.y() - (screen.y() - height() / 2.0) / scale_};
}

void FitPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const std::array<QPointF, JointCount>* row
        = shownRow_ < preview_.rows.size() ? &preview_.rows[shownRow_] : nullptr;
    // The linkage under its curve and the points, so that neither is hidden by a link.
    if (row)
        paintLinks(painter, *row);
    paintPoints(painter);
    paintCurveAndStroke(painter);
    if (row)
        paintJoints(painter, *row);
}

void FitPlot::paintLinks(QPainter& painter, const std::array<QPointF, JointCount>& row) const
{
    painter.setPen(QPen(LinkColor, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const auto& [from, to] : preview_.links)
        painter.drawLine(toScreen(row[static_cast<std::size_t>(from)]),
                         toScreen(row[static_cast<std::size_t>(to)]));
}

// Crosses as large as the points lie apart, so that a dense trace stays a line of small crosses
// and its curve shows over it; clicked points keep their full crosses.
void FitPlot::paintPoints(QPainter& painter) const
{
    const double arm = std::clamp(markSpacing() * 0.4, 1.5, CrossArm);
    painter.setPen(QPen(PointColor, arm < CrossArm ? 1.2 : 2));
    for (const QPointF& p : points_) {
        const QPointF at = toScreen(p);
        painter.drawLine(at + QPointF(-arm, -arm), at + QPointF(arm, arm));
        painter.drawLine(at + QPointF(-arm, arm), at + QPointF(arm, -arm));
    }
}

void FitPlot::paintCurveAndStroke(QPainter& painter) const
{
    if (preview_.curve.size() > 1) {
        QPainterPath path(toScreen(preview_.curve.front()));
        for (const QPointF& p : preview_.curve)
            path.lineTo(toScreen(p));
        painter.setPen(QPen(CurveColor, 1.5));
        painter.drawPath(path);
    }
    if (stroke_.size() > 1) {
        painter.setPen(QPen(StrokeColor, 1));
        painter.drawPolyline(stroke_.data(), static_cast<int>(stroke_.size()));
    }
}

// Pivots as rings on the ground, moving joints as small circles, the coupler point as a dot on its
// curve.
void FitPlot::paintJoints(QPainter& painter, const std::array<QPointF, JointCount>& row) const
{
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::white);
    for (int slot = 0; slot < JointCount; ++slot) {
        const QPointF at = toScreen(row[static_cast<std::size_t>(slot)]);
        const bool ground = std::find(preview_.groundSlots.begin(), preview_.groundSlots.end(), slot)
            != preview_.groundSlots.end();
        if (ground) {
            painter.drawEllipse(at, 6, 6);
            painter.drawEllipse(at, 2.5, 2.5);
        } else if (slot != CouplerPointSlot) {
            painter.drawEllipse(at, 3.5, 3.5);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(CurveColor);
    painter.drawEllipse(toScreen(row[CouplerPointSlot]), 3, 3);
}

// The median distance on screen between consecutive points: how closely they were traced or
// clicked. Infinite for fewer than two.
double FitPlot::markSpacing() const
{
    std::vector<double> gaps;
    for (std::size_t k = 1; k < points_.size(); ++k) {
        const QPointF gap = toScreen(points_[k]) - toScreen(points_[k - 1]);
        gaps.push_back(std::hypot(gap.x(), gap.y()));
    }
    if (gaps.empty())
        return HUGE_VAL;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

bool FitPlot::addPoint(QPointF screen)
{
    const QPointF at = toPoints(screen);
    // The same place twice in a row is not a second point.
    if (!points_.empty() && points_.back() == at)
        return false;
    points_.push_back(at);
    preview_ = {};
    motion_.stop();
    update();
    emit pointsChanged();
    return true;
}

// A press adds a point where it is made, as a click; a drag from there traces points along the
// stroke until the release.
void FitPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    tracing_ = true;
    traceCut_ = false;
    stroke_ = {event->position()};
    lastAdded_ = event->position();
    if (static_cast<int>(points_.size()) >= fit::MaxTargetPoints) {
        traceCut_ = true;  // told once, as a refused click
        emit clickRefused();
        return;
    }
    addPoint(event->position());
}

void FitPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracing_)
        return;
    const QPointF at = event->position();
    stroke_.push_back(at);
    if (std::hypot(at.x() - lastAdded_.x(), at.y() - lastAdded_.y()) >= TraceSpacing) {
        lastAdded_ = at;
        if (static_cast<int>(points_.size()) < fit::MaxTargetPoints)
            addPoint(at);
        else if (!std::exchange(traceCut_, true))
            emit traceCut();
    }
    update();
}

void FitPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    tracing_ = false;
    stroke_.clear();
    update();
}
