// Cost of one paint of the animation page's view square: a frame of the default linkage, a frame
// whose curve has all 4500 rows, and paints that sweep again first (a step-size release). Each
// paint includes the copy of the square onto a client-sized target, as the page does; the frames
// with the Kinematics window open add what the window costs per frame.
#include "animation/frame_renderer.h"
#include "animation/kinematics_window.h"
#include "animation/quorvel_animation.h"
#include "animation/session.h"
#include "gui_benchmark_main.h"
#include "platform/dialog_units.h"
#include "records/process_records.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Member order: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
constexpr DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
const double finestStep = stepAngleFor(100);

// The client size of template 138 on this machine's screen.
QSize clientSize()
{
    const platform::DialogTemplate& page = animationTemplate();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
    const QSize base = platform::baseUnits(page.fontName, page.pointSize, dpi);
    return platform::dialogUnitsToPixels(QSize(page.width, page.height), base);
}

// Records as a newly opened page leaves them after its first paint.
void openPage(ProcessRecords& records, const DimensionSet& dimensions, double stepAngle, int passExponent,
              int clientHeight, double ratio = 1.0)
{
    LinkageModel& model = records.model;
    assembleModel(model, dimensions, records.sketch);
    openAnimation(model, records.view);
    // Settings beyond the trackbars' reach, for the rows they make.
    model.passExponent = passExponent;
    model.stepAngle = stepAngle;
    paintFrame(model, records.view, records.pens, clientHeight, ratio);
}

// One page paint: the frame on the square, then the square onto the client area.
void pagePaint(ProcessRecords& records, QImage& client)
{
    const double ratio = client.devicePixelRatio();
    paintFrame(records.model, records.view, records.pens, int(client.height() / ratio), ratio);
    QPainter painter(&client);
    painter.drawImage(0, 0, records.view.surface);
}

// A frame as the page paints it on a screen of the given device pixel ratio.
void frame(benchmark::State& state, const DimensionSet& dimensions, double stepAngle, int passExponent,
           double ratio = 1.0)
{
    ProcessRecords records;
    const QSize size = clientSize();
    QImage client(size * ratio, QImage::Format_RGB32);
    client.setDevicePixelRatio(ratio);
    openPage(records, dimensions, stepAngle, passExponent, size.height(), ratio);
    LinkageModel& model = records.model;
    for (auto _ : state) {
        // Frames move on as the timer ticks move them.
        advanceFrame(model);
        pagePaint(records, client);
        benchmark::DoNotOptimize(client.constBits());
    }
    state.counters["rows"] = model.stepCount;
    state.counters["side"] = size.height();
}

// The same frames with the Kinematics window open beside the page: each frame also moves the
// window's markers, and the window repaints what changed, as the event loop would between ticks.
void frameWithKinematicsWindow(benchmark::State& state, const DimensionSet& dimensions, double stepAngle,
                               int passExponent, bool windowOpen)
{
    ProcessRecords records;
    const QSize size = clientSize();
    QImage client(size, QImage::Format_RGB32);
    openPage(records, dimensions, stepAngle, passExponent, size.height());
    LinkageModel& model = records.model;
    QWidget page;
    std::unique_ptr<KinematicsWindow> window;
    if (windowOpen) {
        window = std::make_unique<KinematicsWindow>(model, &page);
        window->show();
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        advanceFrame(model);
        pagePaint(records, client);
        if (window)
            window->follow();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(client.constBits());
    }
    state.counters["rows"] = model.stepCount;
}

void resweepFrame(benchmark::State& state, const DimensionSet& dimensions, int stepPos)
{
    ProcessRecords records;
    const QSize size = clientSize();
    QImage client(size, QImage::Format_RGB32);
    openPage(records, dimensions, 1.0, 2, size.height());
    LinkageModel& model = records.model;
    int branches[MaxDyads] = {};
    for (int k = 1; k <= model.dyadCount; ++k)
        branches[k] = model.dyads[k].branch;
    model.currentFrame = model.stepCount / 4;
    for (auto _ : state) {
        // The step-size release, then the next paint.
        for (int k = 1; k <= model.dyadCount; ++k)
            model.dyads[k].branch = branches[k];
        releaseStepSize(model, stepPos);
        pagePaint(records, client);
        benchmark::DoNotOptimize(client.constBits());
        state.PauseTiming();
        model.currentFrame = model.stepCount / 4;
        state.ResumeTiming();
    }
    state.counters["rows"] = model.stepCount;
}

BENCHMARK_CAPTURE(frame, default_625_rows, DefaultDimensions, 1.0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, full_turn_finest_1081_rows, fullTurn, finestStep, 2)->Unit(benchmark::kMicrosecond);
// No page setting fills every row; the rocker at the finest step with more passes does.
BENCHMARK_CAPTURE(frame, default_finest_4500_rows, DefaultDimensions, finestStep, 4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, default_finest_4500_rows_ratio_2, DefaultDimensions, finestStep, 4, 2.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameWithKinematicsWindow, default_625_rows_window_closed, DefaultDimensions, 1.0, 2, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameWithKinematicsWindow, default_625_rows_window_open, DefaultDimensions, 1.0, 2, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameWithKinematicsWindow, default_finest_4500_rows_window_open, DefaultDimensions,
                  finestStep, 4, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(resweepFrame, default_step_1, DefaultDimensions, OpeningStepPosition)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(resweepFrame, full_turn_finest, fullTurn, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(resweepFrame, default_finest, DefaultDimensions, 100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runGuiBenchmarks(argc, argv); }
