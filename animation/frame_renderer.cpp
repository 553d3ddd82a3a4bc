// The frame renderer. The drawing calls mimic a classic raster device: a box (l, t, r, b) covers
// columns l to r - 1 and rows t to b - 1, and every double becomes a pixel by truncation toward
// zero. On a surface with a device pixel ratio above 1 the same logical frame is drawn at device
// resolution: positions, radii and pen widths are multiplied by the ratio before they are
// truncated, so a HiDPI screen gets finer lines instead of blown-up pixels. Coordinates are
// checked before they become ints: what lies beyond the surface plus a margin, or is not finite
// (typed infinities, a zero unit length), is clipped or skipped, so no huge value reaches an int
// or the rasteriser.
#include "animation/frame_renderer.h"

#include "model/figure.h"
#include "model/motion.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Lines are drawn only inside the surface widened by this many pixels; past it nothing can show,
// and the margin keeps the round caps and circles at the border whole.
constexpr double ClipMargin = 64.0;

// Device pixel ratios the frame is drawn at; a larger one, or a surface side beyond the limit,
// draws at ratio 1 instead of making an image of hundreds of megabytes.
constexpr double MaxFrameRatio = 4.0;
constexpr double MaxSurfaceSide = 16384.0;

struct Point {
    double x;
    double y;
};

int truncated(double value) { return static_cast<int>(value); }  // callers check the range

// A pen `ratio` times as wide, so its band covers the same logical pixels.
QPen scaledPen(const QPen& pen, double ratio)
{
    if (ratio == 1.0)
        return pen;
    QPen wide = pen;
    wide.setWidthF(std::max(1.0, pen.widthF()) * ratio);
    return wide;
}

// Paints on the target's device pixels: the painter's own scaling is switched off while the
// frame is drawn (every coordinate is scaled here before it is truncated) and put back after.
class DevicePixels {
public:
    explicit DevicePixels(QImage& target) : target_(target), ratio_(target.devicePixelRatio())
    {
        target.setDevicePixelRatio(1.0);
    }
    ~DevicePixels() { target_.setDevicePixelRatio(ratio_); }
    DevicePixels(const DevicePixels&) = delete;
    DevicePixels& operator=(const DevicePixels&) = delete;

private:
    QImage& target_;
    const double ratio_;
};

class FramePainter {
public:
    // `image` is the target when it is a raster image, whose pixels the curve's pen sets directly;
    // on any other device (an SVG generator) the pen is stroked.
    FramePainter(QPaintDevice& target, QImage* image, const LinkageModel& model, const ViewState& view,
                 double ratio)
        : painter(&target), ratio(ratio), image_(image), model_(model), view_(view),
          transform_(viewTransform(view)), low_(-ClipMargin * ratio),
          high_((view.viewWidth + ClipMargin) * ratio)
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
    }

    // Device position of joint slot j at step row s, before truncation; the pivot stands at the
    // origin.
    Point at(int row, int slot) const
    {
        if (slot == PivotSlot)
            return origin();
        return {transform_.pixelX(model_.pointX[row][slot]) * ratio,
                transform_.pixelY(model_.pointY[row][slot]) * ratio};
    }
    Point origin() const { return {view_.originX * ratio, view_.originY * ratio}; }

    bool inside(Point p) const { return p.x >= low_ && p.x <= high_ && p.y >= low_ && p.y <= high_; }

    void select(const QPen& pen) { painter.setPen(scaledPen(pen, ratio)); }

    // A straight segment, clipped to the widened surface; a segment with a non-finite end, or one
    // that misses the surface, draws nothing. Zero-length segments draw nothing either, as a
    // line never covers its end point.
    void line(Point from, Point to)
    {
        if (!clip(from, to))
            return;
        const QPoint a(truncated(from.x), truncated(from.y));
        const QPoint b(truncated(to.x), truncated(to.y));
        if (a != b)
            painter.drawLine(a, b);
    }

    // Ring of logical radius r around the device point c, outlined by the current pen, filled
    // white.
    void ring(Point c, double r)
    {
        if (!(std::isfinite(r) && r >= 0.0 && r < ClipMargin))
            return;
        if (!inside(c))
            return;
        r *= ratio;
        const int left = truncated(c.x - r);
        const int top = truncated(c.y - r);
        const int right = truncated(c.x + r);
        const int bottom = truncated(c.y + r);
        if (right - left < 2 * ratio || bottom - top < 2 * ratio)
            return;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    }

    // The coupler curve through the given device points with the round pen of the given radius,
    // one segment after another. Each point is first truncated to its pixel, as on the classic
    // device; a segment that leaves the widened surface is then clipped in floating point, so its
    // visible part keeps the direction between the two pixels. Zero-length segments draw nothing.
    void curve(const Point* points, int count, QRgb colour, double radius)
    {
        if (!(std::isfinite(radius) && radius > 0.0 && radius < ClipMargin))
            return;
        const auto pixel = [](Point p) { return Point{std::trunc(p.x), std::trunc(p.y)}; };
        for (int i = 1; i < count; ++i) {
            Point from = pixel(points[i - 1]);
            Point to = pixel(points[i]);
            if (from.x == to.x && from.y == to.y)
                continue;
            if (clip(from, to))
                roundPenSegment(from, to, radius, colour);
        }
    }

    QPainter painter;
    const double ratio;

private:
    // What a solid round pen of width 2 x radius covers along the segment a-b, with pixel centres
    // at integer coordinates: every pixel whose centre lies within radius of the segment, that is
    // inside the band around it or the half discs that round its ends. A centre exactly on that
    // outline counts where the outline faces left, or faces straight up: the top-left rule of
    // area fills. With the 2-pixel pen a horizontal run from (x0, y) to (x1, y) thus covers row y
    // from x0 - 1 to x1 and row y - 1 from x0 to x1 (centre line between the two rows, the
    // left end one pixel longer), a vertical run column x from y0 - 1 to y1 and column x - 1 from
    // y0 to y1, and a turn of two runs the union of both, rounded outside. The pixels are set
    // straight into the image: stroking round caps for each of 4500 segments took many times the
    // frame's budget.
    void roundPenSegment(Point a, Point b, double radius, QRgb colour)
    {
        if (!image_) {
            // Qt puts pixel centres at half-pixel coordinates.
            painter.setPen(QPen(QColor::fromRgb(colour), 2 * radius, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
            return;
        }
        QImage& target = *image_;
        const int width = target.width();
        const int height = target.height();
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double r2 = radius * radius;
        // The page's surface takes the pixels as they are; another image is painted pixel by pixel.
        const QImage::Format format = target.format();
        const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied;
        // Rows within radius of the segment, on the image.
        const double top = std::max(std::ceil(std::min(a.y, b.y) - radius), 0.0);
        const double bottom = std::min(std::floor(std::max(a.y, b.y) + radius), height - 1.0);
        for (double y = top; y <= bottom; ++y) {
            // The part of the segment within radius of this row, widened by radius, holds every
            // covered pixel of the row.
            double t0 = 0.0;
            double t1 = 1.0;
            if (dy != 0.0) {
                t0 = std::clamp((y - radius - a.y) / dy, 0.0, 1.0);
                t1 = std::clamp((y + radius - a.y) / dy, 0.0, 1.0);
            }
            const double x0 = a.x + t0 * dx;
            const double x1 = a.x + t1 * dx;
            const double left = std::max(std::ceil(std::min(x0, x1) - radius), 0.0);
            const double right = std::min(std::floor(std::max(x0, x1) + radius), width - 1.0);
            if (left > right)
                continue;
            QRgb* line = direct ? reinterpret_cast<QRgb*>(target.scanLine(int(y))) : nullptr;
            for (double x = left; x <= right; ++x) {
                if (!covered(x - a.x, y - a.y, x - b.x, y - b.y, dx, dy, length2, r2))
                    continue;
                if (line)
                    line[int(x)] = colour;
                else
                    painter.fillRect(int(x), int(y), 1, 1, QColor::fromRgb(colour));
            }
        }
    }

    // Whether the pixel centre at (ax, ay) from a, (bx, by) from b is covered by the pen along
    // the segment d = (dx, dy): within the radius, or on the outline where it faces left or up.
    // With whole-pixel ends the products are exact, so ties are found exactly.
    static bool covered(double ax, double ay, double bx, double by, double dx, double dy, double length2,
                        double r2)
    {
        const double along = ax * dx + ay * dy;
        double nx;  // outward normal of the outline nearest the centre
        double ny;
        double excess;  // > 0 outside, 0 on the outline
        if (along <= 0.0) {
            nx = ax, ny = ay;
            excess = ax * ax + ay * ay - r2;
        } else if (along >= length2) {
            nx = bx, ny = by;
            excess = bx * bx + by * by - r2;
        } else {
            const double cross = dx * ay - dy * ax;
            nx = cross > 0.0 ? -dy : dy;
            ny = cross > 0.0 ? dx : -dx;
            excess = cross * cross - r2 * length2;
        }
        if (excess != 0.0)
            return excess < 0.0;
        return nx < 0.0 || (nx == 0.0 && ny < 0.0);
    }

    // Liang-Barsky clipping of the segment to the widened surface.
    bool clip(Point& from, Point& to) const
    {
        if (!(std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y)))
            return false;
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        if (!(std::isfinite(dx) && std::isfinite(dy)))
            return false;
        double t0 = 0.0;
        double t1 = 1.0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {from.x - low_, high_ - from.x, from.y - low_, high_ - from.y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0) {
                if (t > t1)
                    return false;
                if (t > t0)
                    t0 = t;
            } else {
                if (t < t0)
                    return false;
                if (t < t1)
                    t1 = t;
            }
        }
        const Point start{from.x + t0 * dx, from.y + t0 * dy};
        const Point end{from.x + t1 * dx, from.y + t1 * dy};
        if (t0 > 0.0)
            from = start;
        if (t1 < 1.0)
            to = end;
        return inside(from) && inside(to);
    }

    QImage* const image_;
    const LinkageModel& model_;
    const ViewState& view_;
    const ViewTransform transform_;
    const double low_;
    const double high_;
};

// The frame on any paint device, at `ratio` device pixels per logical pixel; `image` is the
// target when it is a raster image.
void drawFrameOn(QPaintDevice& target, QImage* image, double ratio, const LinkageModel& model,
                 const ViewState& view, const DrawingPens& pens, TitleLine title)
{
    FramePainter frame(target, image, model, view, ratio);
    QPainter& painter = frame.painter;
    const auto device = [ratio](int logical) { return int(std::lround(logical * ratio)); };

    // Background: the white pen round a white square.
    frame.select(pens.whitePen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(0, 0, device(view.viewWidth) - 1, device(view.viewHeight) - 1));

    if (title == TitleLine::Shown) {
        QFont font = frameTitleFont();
        font.setPixelSize(device(font.pixelSize()));
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(FrameTitleColor));
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        const QFontMetrics metrics(painter.font());
        painter.drawText(QPoint(device(20), device(15) + metrics.ascent()), QString::fromLatin1(FrameTitle));
        painter.setBackgroundMode(Qt::TransparentMode);
    }

    const LinkageFigure figure = linkageFigure(model);
    const int coupler = figure.couplerSlot;

    // Coupler curve through every solved step, closed back to step 0 where the figure closes it.
    {
        std::vector<Point> curve;
        curve.reserve(static_cast<std::size_t>(figure.curvePointCount()));
        for (int i = 0; i < figure.curvePointCount(); ++i)
            curve.push_back(frame.at(figure.curveRow(i), coupler));
        frame.curve(curve.data(), int(curve.size()), pens.curvePen.color().rgb(),
                    std::clamp(pens.curvePen.widthF(), 1.0, 8.0) * ratio / 2);
    }

    // Outer rings round the ground joints, drawn at step 0.
    const double groundRadius = 2 * view.jointRadius;
    frame.select(pens.jointPen);
    for (int p = 0; p < figure.jointSlotCount(); ++p) {
        if (figure.ground[static_cast<std::size_t>(p)])
            frame.ring(frame.at(0, p), groundRadius);
    }

    // With no solved step there is nothing of the moving linkage to show.
    const int row = shownStep(model);

    if (row >= 0) {
        frame.select(pens.linkPen);
        for (int k = 0; k < figure.linkCount; ++k) {
            const FigureLink& link = figure.links[static_cast<std::size_t>(k)];
            frame.line(frame.at(row, link.from), frame.at(row, link.to));
        }
    }

    // Joint circles cover the link ends: a ground joint shows a small circle inside its ring, a
    // moving joint a single small circle, the coupler point none.
    frame.select(pens.jointPen);
    frame.ring(frame.origin(), view.jointRadius);
    if (row >= 0) {
        for (int p = 1; p < coupler; ++p)
            frame.ring(frame.at(row, p), view.jointRadius);
    }
}

}  // namespace

QPointF jointInFrame(const LinkageModel& model, const ViewState& view, int joint)
{
    if (joint < 1 || joint > JointCount)
        return {std::nan(""), std::nan("")};
    if (joint == 1)
        return {double(view.originX), double(view.originY)};
    const int slot = SlotOfJoint[joint];
    // Ground rings are drawn from row 0; the sweep writes the same place into every row anyway.
    const bool ground = slot == GroundBSlot || slot == GroundGSlot;
    const int row = ground ? 0 : shownStep(model);
    if (row < 0)
        return {std::nan(""), std::nan("")};
    // The same place FramePainter::at gives at ratio 1.
    return viewTransform(view).toPixel(model.pointX[row][slot], model.pointY[row][slot]);
}

double jointMarkRadius(const ViewState& view, int joint)
{
    const bool ground = joint == 1
        || (joint >= 1 && joint <= JointCount
            && (SlotOfJoint[joint] == GroundBSlot || SlotOfJoint[joint] == GroundGSlot));
    return ground ? 2 * view.jointRadius : view.jointRadius;
}

int jointAt(const LinkageModel& model, const ViewState& view, QPointF point)
{
    if (shownStep(model) < 0)
        return 0;
    int nearest = 0;
    double nearestExcess = 0.0;
    for (int joint = 1; joint <= JointCount; ++joint) {
        const double radius = jointMarkRadius(view, joint);
        const QPointF at = jointInFrame(model, view, joint);
        const double excess = std::hypot(at.x() - point.x(), at.y() - point.y()) - radius;
        // Not finite compares false, so a joint with no place is never taken.
        if (excess <= JointGrabMargin && (nearest == 0 || excess < nearestExcess)) {
            nearest = joint;
            nearestExcess = excess;
        }
    }
    return nearest;
}

double frameRatio(double ratio, int side)
{
    if (!(std::isfinite(ratio) && ratio >= 1.0 && ratio <= MaxFrameRatio))
        return 1.0;
    return side * ratio <= MaxSurfaceSide ? ratio : 1.0;
}

void drawFrame(QImage& target, const LinkageModel& model, const ViewState& view, const DrawingPens& pens,
               TitleLine title)
{
    const double ratio = frameRatio(target.devicePixelRatio(), std::max(view.viewWidth, view.viewHeight));
    const DevicePixels devicePixels(target);
    drawFrameOn(target, &target, ratio, model, view, pens, title);
}

void drawFrame(QPaintDevice& target, const LinkageModel& model, const ViewState& view,
               const DrawingPens& pens, TitleLine title)
{
    drawFrameOn(target, nullptr, 1.0, model, view, pens, title);
}
