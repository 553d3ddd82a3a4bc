// The animation's opening resets, its rule before each frame and the page's surface; see session.h.
#include "animation/session.h"

#include "animation/frame_renderer.h"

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

}  // namespace

double zoomFor(int scalePos) { return double(scalePos) * scalePos / 2500 + 0.25; }

void openAnimation(LinkageModel& model, ViewState& view, int stepPos, int scalePos)
{
    // The order matters: unitLength reads row 0 of the model that Submit has just assembled.
    openMotion(model, stepPos);
    view.zoom = zoomFor(scalePos);
    view.unitLength = UnitLengthFactor
        * std::sqrt(model.pointX[0][GroundBSlot] * model.pointX[0][GroundBSlot]
                    + model.pointY[0][GroundBSlot] * model.pointY[0][GroundBSlot]);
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
