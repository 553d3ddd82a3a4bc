// The animation's opening resets, its rule before each frame and the page's surface; see session.h.
#include "animation/session.h"

#include "animation/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int saturatingAdd(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

// The smallest box round every joint of every solved row and the points, in model units; empty
// when nothing finite is there. Widths are taken as halves so that a box near the largest double
// still has a finite middle and span.
struct Extent {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();

    void add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    bool empty() const { return !(left <= right); }
    double middleX() const { return left / 2 + right / 2; }
    double middleY() const { return bottom / 2 + top / 2; }
    // Half the larger side.
    double halfSpan() const { return std::max(right / 2 - left / 2, top / 2 - bottom / 2); }
};

Extent motionExtent(const LinkageModel& model, std::span<const FitPoint> points)
{
    Extent extent;
    const int rows = solvedSteps(model);
    for (int row = 0; row < rows; ++row) {
        for (int joint = 1; joint <= JointCount; ++joint)
            extent.add(jointX(model, row, joint), jointY(model, row, joint));
    }
    for (const FitPoint& point : points)
        extent.add(point.x, point.y);
    return extent;
}

}  // namespace

bool motionFitsView(const LinkageModel& model, const ViewState& view, std::span<const FitPoint> points)
{
    const Extent extent = motionExtent(model, points);
    if (extent.empty())
        return true;
    const double side = view.viewWidth;
    const auto inside = [side](double pixel) { return pixel >= 0 && pixel <= side; };
    const ViewTransform transform = viewTransform(view);
    // A scale of 0 (a ground span beyond a double's range) draws the whole motion on one pixel:
    // inside the view, but not shown.
    if (!(transform.scale > 0))
        return false;
    // A NaN from an infinite scale fails these as well.
    return inside(transform.pixelX(extent.left)) && inside(transform.pixelX(extent.right))
        && inside(transform.pixelY(extent.top)) && inside(transform.pixelY(extent.bottom));
}

bool frameView(const LinkageModel& model, ViewState& view, std::span<const FitPoint> points)
{
    const Extent extent = motionExtent(model, points);
    if (extent.empty() || !(view.viewWidth > 0 && view.zoom > 0))
        return false;
    const double halfSpan = extent.halfSpan();
    // A single point has no extent to frame.
    if (!(halfSpan > 0))
        return false;
    const double side = view.viewWidth;
    const double scale = FramedShareOfView * side / 2 / halfSpan;
    // The scale rule of placeView solved for the unit length that gives this scale at this zoom.
    const double unitLength = side * view.zoom * GroundSpanOfView * UnitLengthFactor / scale;
    const double originX = side / 2 - extent.middleX() * scale;
    const double originY = side / 2 + extent.middleY() * scale;
    // The pivot is part of the motion, so the origin lies on the square; checked all the same
    // before it becomes an int.
    constexpr double OriginLimit = 1 << 24;
    if (!(std::isfinite(scale) && unitLength > 0 && std::isfinite(unitLength)
          && std::abs(originX) < OriginLimit && std::abs(originY) < OriginLimit))
        return false;
    view.unitLength = unitLength;
    view.originX = static_cast<int>(std::lround(originX));
    view.originY = static_cast<int>(std::lround(originY));
    view.panActive = 1;
    view.panDX = 0;
    view.panDY = 0;
    placeView(view);
    return true;
}

double zoomFor(int scalePos) { return double(scalePos) * scalePos / 2500 + 0.25; }

void openAnimation(LinkageModel& model, ViewState& view, int stepPos, int scalePos)
{
    // The order matters: unitLength reads row 0 of the model that Submit has just assembled.
    openMotion(model, stepPos);
    view.zoom = zoomFor(scalePos);
    // The root of the squares, as every frame has always been scaled, even where they leave a
    // double's range and the scale is 0 or infinite: a typed linkage shows what it always showed,
    // and a fitted or opened one of such a size opens framed (frameView), which scales it from its
    // motion instead.
    const double bx = model.pointX[0][GroundBSlot];
    const double by = model.pointY[0][GroundBSlot];
    view.unitLength = UnitLengthFactor * std::sqrt(bx * bx + by * by);
    view.jointRadius = 4.0;
    view.panActive = 0;
    view.panDX = 0;
    view.panDY = 0;
    view.pressX = 0;
    view.pressY = 0;
}

void recentreView(ViewState& view)
{
    // Divide before doubling: a height of 401 gives 266, not 267.
    view.originX = view.viewWidth / 3;
    view.originY = 2 * (view.viewHeight / 3);
}

void placeView(ViewState& view)
{
    // The ground distance from joint 1 to joint 4 spans GroundSpanOfView x zoom of the square.
    view.pixelScale = view.viewWidth * view.zoom * GroundSpanOfView / view.unitLength * UnitLengthFactor;

    // A pan moves the origin for good; later pans add to it.
    view.originX = saturatingAdd(view.originX, view.panDX);
    view.originY = saturatingAdd(view.originY, view.panDY);
    view.panDX = 0;
    view.panDY = 0;
}

void prepareFrame(LinkageModel& model, ViewState& view)
{
    if (sweepDue(model)) {
        // Until the user has pressed on the page, every sweep centres the view again and drops a
        // pending pan.
        if (view.panActive == 0) {
            recentreView(view);
            view.panDX = 0;
            view.panDY = 0;
        }
        runSweep(model);
    }
    placeView(view);
}

bool surfaceNeedsRenewal(const QImage& surface, double ratio)
{
    constexpr QRgb White = 0xFFFFFFFF;
    const bool cornerWhite = !surface.isNull() && surface.pixel(0, 0) == White;
    return !cornerWhite || surface.devicePixelRatio() != ratio;
}

void prepareSurface(LinkageModel& model, ViewState& view, int clientHeight, double devicePixelRatio)
{
    // A renewed surface brings the origin back to its default place.
    const int side = clientHeight > 0 ? clientHeight : 1;
    const double ratio = frameRatio(devicePixelRatio, side);
    if (surfaceNeedsRenewal(view.surface, ratio)) {
        view.viewWidth = side;
        view.viewHeight = view.viewWidth;
        recentreView(view);
        const int deviceSide = int(std::lround(view.viewWidth * ratio));
        view.surface = QImage(deviceSide, deviceSide, QImage::Format_RGB32);
        view.surface.setDevicePixelRatio(ratio);
        view.surface.fill(Qt::black);
    }
    prepareFrame(model, view);
}

void paintFrame(LinkageModel& model, ViewState& view, const DrawingPens& pens, int clientHeight,
                double devicePixelRatio)
{
    prepareSurface(model, view, clientHeight, devicePixelRatio);
    drawFrame(view.surface, model, view, pens, TitleLine::Shown);
}
