// Quick answers in the fit dialog, as a timing program: each hard shape's points put on the plot,
// a click's release, and the time until the answers' table has filled (the atlas's lookup, the
// judging, the table and the preview), the fastest of five for each shape and the median over
// them. The atlas is the one in the cache (as `quorvel atlas` leaves it), read before any timing.
//   build/bench/bench_quick_answers
#include "fit/atlas_store.h"
#include "fit_shapes.h"
#include "input/fit_dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fit::AtlasStore store;
    const auto asked = std::chrono::steady_clock::now();
    store.request();
    while (store.status().phase != fit::AtlasStore::Phase::Ready
           && store.status().phase != fit::AtlasStore::Phase::Unavailable)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!store.atlas()) {
        std::printf("no atlas: %s\n", store.status().note.c_str());
        return 1;
    }
    std::printf("atlas of %zu read and indexed on the store's thread in %.2f s\n", store.atlas()->size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    FitDialog dialog;
    dialog.useAtlas(store);
    dialog.show();
    QApplication::processEvents();
    auto* table = dialog.findChild<QTableWidget*>();
    std::vector<double> times;
    for (const auto& [name, targets] : hardShapes()) {
        double fastest = 1e300;
        for (int run = 0; run < 5; ++run) {
            std::vector<QPointF> points;
            for (const fit::TargetPoint& p : targets.points)
                points.emplace_back(p.x, p.y);
            dialog.plot().setPoints(std::move(points));
            QApplication::processEvents();
            const auto began = std::chrono::steady_clock::now();
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&dialog.plot(), &release);
            while (table->rowCount() == 0
                   && std::chrono::steady_clock::now() - began < std::chrono::seconds(5))
                QApplication::processEvents();
            fastest = std::min(
                fastest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        times.push_back(fastest);
        std::printf("  %-30s %6.1f ms, %d answers\n", name, fastest, table->rowCount());
    }
    std::sort(times.begin(), times.end());
    std::printf("points to a filled answers table: median %.1f ms over %zu shapes\n", times[times.size() / 2],
                times.size());
    dialog.close();
    return 0;
}
