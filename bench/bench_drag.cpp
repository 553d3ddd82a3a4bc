// Cost of dragging a joint on the animation page: from a pointer move to the finished frame (the
// linkage derived again from the eight places, swept again at step-size position 100, the page
// painted) at device pixel ratios 1 and 2, and at ratio 1 with the Forces window open and
// following each frame (its forces computed again and its plots given the new rows; the plots'
// own paint comes later, when the event loop gets to the window); and the resident memory over
// 10,000 drags and undos.
#include "animation/forces_window.h"
#include "animation/frame_renderer.h"
#include "animation/quorvel_animation.h"
#include "animation/session.h"
#include "animation/view_pointer.h"
#include "gui_benchmark_main.h"
#include "platform/dialog_units.h"
#include "records/process_records.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QUndoStack>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

constexpr int FinestStepPosition = 100;

// The client size of template 138 on this machine's screen.
QSize clientSize()
{
    const platform::DialogTemplate& page = animationTemplate();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
    const QSize base = platform::baseUnits(page.fontName, page.pointSize, dpi);
    return platform::dialogUnitsToPixels(QSize(page.width, page.height), base);
}

// Records as a page opened at the finest step leaves them after its first paint.
void openPage(ProcessRecords& records, QImage& client)
{
    const double ratio = client.devicePixelRatio();
    assembleModel(records.model, DefaultDimensions, records.sketch);
    openAnimation(records.model, records.view, FinestStepPosition);
    paintFrame(records.model, records.view, records.pens, int(client.height() / ratio), ratio);
}

// One page paint: the frame on the square, then the square onto the client area.
void pagePaint(ProcessRecords& records, QImage& client)
{
    const double ratio = client.devicePixelRatio();
    paintFrame(records.model, records.view, records.pens, int(client.height() / ratio), ratio);
    QPainter painter(&client);
    painter.drawImage(0, 0, records.view.surface);
}

// The triangle's apex (joint 5) dragged back and forth by a few pixels, a paint after each move.
void pointerMoveToFrame(benchmark::State& state, double ratio)
{
    ProcessRecords records;
    const QSize size = clientSize();
    QImage client(size * ratio, QImage::Format_RGB32);
    client.setDevicePixelRatio(ratio);
    openPage(records, client);
    ViewPointer pointer(records);
    pointer.setDragJoints(true);
    const QPoint joint = jointInFrame(records.model, records.view, 5).toPoint();
    pointer.press(joint);
    int refused = 0;
    int k = 0;
    for (auto _ : state) {
        const QPoint to = joint + QPoint(k % 2 == 0 ? 3 : -3, (k / 2) % 2 == 0 ? 2 : -2);
        ++k;
        pointer.move(to, FinestStepPosition);
        refused += pointer.refusal().isEmpty() ? 0 : 1;
        pagePaint(records, client);
        benchmark::DoNotOptimize(client.constBits());
    }
    pointer.release(joint, true);
    state.counters["rows"] = records.model.stepCount;
    state.counters["refused"] = refused;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Whole drags of a joint, each undone, with no paint: what stays behind is what the drags and the
// history hold. The resident size after the first 1,000 and after all 10,000 are reported.
void dragsAndUndos(benchmark::State& state)
{
    for (auto _ : state) {
        ProcessRecords records;
        QImage client(clientSize(), QImage::Format_RGB32);
        openPage(records, client);
        ViewPointer pointer(records);
        pointer.setDragJoints(true);
        long afterFirst = 0;
        for (int drag = 0; drag < 10000; ++drag) {
            const int joint = 2 + drag % 7;
            const QPoint from = jointInFrame(records.model, records.view, joint).toPoint();
            pointer.press(from);
            pointer.move(from + QPoint(2, 1), FinestStepPosition);
            pointer.release(from + QPoint(2, 1), true);
            if (drag % 3 != 0)
                records.history.stack().undo();
            if (drag == 999)
                afterFirst = residentKilobytes();
        }
        const long afterAll = residentKilobytes();
        state.counters["rss_kb_after_1000"] = double(afterFirst);
        state.counters["rss_kb_after_10000"] = double(afterAll);
        state.counters["history_steps"] = records.history.stack().count();
    }
}

// As above at ratio 1, with the Forces window open beside the page.
void pointerMoveToFrameWithForces(benchmark::State& state)
{
    ProcessRecords records;
    QImage client(clientSize(), QImage::Format_RGB32);
    openPage(records, client);
    QWidget page;
    auto* window = new ForcesWindow(records, &page);
    ViewPointer pointer(records);
    pointer.setDragJoints(true);
    const QPoint joint = jointInFrame(records.model, records.view, 5).toPoint();
    pointer.press(joint);
    int k = 0;
    for (auto _ : state) {
        const QPoint to = joint + QPoint(k % 2 == 0 ? 3 : -3, (k / 2) % 2 == 0 ? 2 : -2);
        ++k;
        pointer.move(to, FinestStepPosition);
        pagePaint(records, client);
        window->follow();
        benchmark::DoNotOptimize(client.constBits());
    }
    pointer.release(joint, true);
    state.counters["rows"] = records.model.stepCount;
    state.counters["force_rows"] = double(window->forces().rows.size());
}

BENCHMARK_CAPTURE(pointerMoveToFrame, ratio_1, 1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pointerMoveToFrame, ratio_2, 2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(pointerMoveToFrameWithForces)
    ->Name("pointerMoveToFrame/ratio_1_forces_window")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(dragsAndUndos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runGuiBenchmarks(argc, argv); }
