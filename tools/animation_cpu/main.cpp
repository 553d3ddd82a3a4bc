// animation_cpu: runs the animation page of the default linkage at top speed (speed position 100)
// for a while and reports the CPU time the process spent per second of wall time.
//
//   QT_QPA_PLATFORM=offscreen animation_cpu [seconds]     (10 seconds when not given)
#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "platform/controls.h"
#include "records/process_records.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The page, counting its ticks.
class CountedPage : public quorvel_animation {
public:
    using quorvel_animation::quorvel_animation;
    int ticks = 0;

protected:
    void onTimer(int id) override
    {
        ++ticks;
        quorvel_animation::onTimer(id);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Measures the page, not a display server: with no display to talk to, run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel"));

    double seconds = 10;
    if (argc > 1) {
        char* end = nullptr;
        const double asked = std::strtod(argv[1], &end);
        if (end == argv[1] || *end != '\0' || !(asked > 0 && asked <= 3600)) {
            std::fprintf(stderr, "usage: animation_cpu [seconds, 0 to 3600]\n");
            return 2;
        }
        seconds = asked;
    }

    ProcessRecords records;
    ApplicationPages pages(records);
    assembleModel(records.model, DefaultDimensions, records.sketch);
    CountedPage page(records, pages);

    double cpuAtStart = 0;
    int ticksAtStart = 0;
    QElapsedTimer wall;

    QTimer::singleShot(500, [&] {
        // The speed thumb at 100 and released, as a user sets it: the animation starts at once.
        page.trackbar(quorvel_animation::IDC_SLIDER1)->setValue(100);
        page.sendNotify(quorvel_animation::IDC_SLIDER1, platform::NM_RELEASEDCAPTURE);
        ticksAtStart = page.ticks;
        cpuAtStart = cpuSeconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), [&] {
            const double cpu = cpuSeconds() - cpuAtStart;
            const double elapsed = double(wall.elapsed()) / 1000.0;
            const int frameTicks = page.ticks - ticksAtStart;
            std::printf("animation at speed position 100: %.1f s wall, %.3f s CPU, %.2f%% of one core, "
                        "%d frames (%.1f per second)\n",
                        elapsed, cpu, 100 * cpu / elapsed, frameTicks, frameTicks / elapsed);
            page.endDialog(platform::IDCANCEL);
        });
    });
    page.doModal();
    return 0;
}
