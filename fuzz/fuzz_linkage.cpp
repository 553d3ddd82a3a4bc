// Thirteen arbitrary dimensions and eight arbitrary clicks through what Submit and the animation
// page do with them: assembly, the sweep at a trackbar step or a raw step angle, a few timer ticks,
// a step-size release, and frames at an arbitrary zoom and pan on an off-screen square.
#include "animation/frame_renderer.h"
#include "animation/session.h"
#include "model/linkage.h"
#include "model/motion.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Values a user can type or a sketch can give, with the ones that break arithmetic well
// represented: raw bit patterns alone would almost never assemble a linkage that moves.
double anyDouble(FuzzedDataProvider& in)
{
    static constexpr double special[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         1e-300,
                                         -1e-300,
                                         1e300,
                                         -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::min(),
                                         2147483648.0,
                                         1e-9};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1: return in.PickValueInArray(special);
    default: return in.ConsumeFloatingPointInRange<double>(-1000.0, 1000.0);
    }
}

void paint(LinkageModel& model, ViewState& view, const DrawingPens& pens, int clientHeight)
{
    paintFrame(model, view, pens, clientHeight);
    // The renderer keeps its rows inside the table whatever the sweep left behind.
    if (model.stepCount < 0 || model.stepCount > MaxSteps)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The renderer writes text, which needs a GUI application; no screen is needed or wanted.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    static const DrawingPens pens = DrawingPens::standard();
    // Zero at the start of each input, as at the start of the process, so every input replays alone.
    static const std::unique_ptr<LinkageModel> storage = std::make_unique<LinkageModel>();
    LinkageModel& model = *storage;
    std::memset(&model, 0, sizeof model);
    ViewState view;

    DimensionSet dims{};
    for (double* field : {&dims.a, &dims.Bx, &dims.f, &dims.g, &dims.h, &dims.i, &dims.By, &dims.c, &dims.b,
                          &dims.d, &dims.e, &dims.Gx, &dims.Gy})
        *field = anyDouble(in);
    InputSketch sketch{};
    sketch.clickCount = in.ConsumeIntegralInRange<std::int32_t>(0, 8);
    for (int k = 1; k <= 8; ++k) {
        sketch.clickX[k] = in.ConsumeIntegral<std::int32_t>();
        sketch.clickY[k] = in.ConsumeIntegral<std::int32_t>();
    }
    sketch.inputAreaSize = in.ConsumeIntegral<std::int32_t>();
    const int clientHeight = in.ConsumeIntegralInRange<int>(1, 320);

    // Submit, then the animation page's constructor at any step-size and scale position.
    assembleModel(model, dims, sketch);
    const int stepPos = in.ConsumeIntegralInRange<int>(0, 100);
    const int scalePos = in.ConsumeIntegralInRange<int>(0, 100);
    openAnimation(model, view, stepPos, scalePos);
    paint(model, view, pens, clientHeight);

    // Animate: timer ticks.
    const int ticks = in.ConsumeIntegralInRange<int>(0, 6);
    for (int t = 0; t < ticks; ++t) {
        advanceFrame(model);
        paint(model, view, pens, clientHeight);
    }

    // A step-size release: a trackbar position, or now and then any step angle at all. A step
    // angle near zero or below it turns the sweep up to MaxAngleIndex times, which is correct but
    // slow; taken on every input it would leave the fuzzer few runs for everything else. Not 0:
    // a short input reads as zeros, and the mutator makes zero bytes more than any other.
    const bool rawStep = in.ConsumeIntegralInRange<int>(0, 31) == 31;
    releaseStepSize(model, rawStep ? OpeningStepPosition : in.ConsumeIntegralInRange<int>(0, 100));
    if (rawStep)
        model.stepAngle = anyDouble(in);
    paint(model, view, pens, clientHeight);

    // A drag of any length and a zoom from the trackbar or from nowhere.
    view.panActive = 1;
    view.panDX = in.ConsumeIntegral<int>();
    view.panDY = in.ConsumeIntegral<int>();
    view.zoom = in.ConsumeBool() ? zoomFor(in.ConsumeIntegralInRange<int>(0, 100)) : anyDouble(in);
    paint(model, view, pens, clientHeight);

    // One frame onto another square, as the clip generator and the screenshot tool draw.
    QImage other(48, 48, QImage::Format_RGB32);
    view.viewWidth = view.viewHeight = 48;
    placeView(view);
    drawFrame(other, model, view, pens, TitleLine::Hidden);
    return 0;
}
