// Soak run of the real pages: N Back-and-Submit cycles clicked from timers through the page driver,
// then M animation ticks at top speed driven back to back, with the resident memory at checkpoints.
// Usage: quorvel_soak [cycles] [ticks]   (defaults 10000 and 100000). Run with QT_QPA_PLATFORM=offscreen.
// Exit code 0: memory flat after warm-up; 1: it grew beyond the slack; 2: the run got stuck.
#include "animation/quorvel_animation.h"
#include "app/application_pages.h"
#include "input/quorvel1.h"
#include "platform/controls.h"
#include "platform/page.h"
#include "records/process_records.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Growth allowed after warm-up. Qt's caches (fonts, pixmaps, the glyph cache) and the allocator's
// arenas settle within the first cycles but may still take a few pages of memory later; a leak of
// one page, one surface or one model per cycle would be megabytes at these counts.
constexpr long SlackKiB = 4096;

struct Memory {
    long residentKiB = 0;  // VmRSS
    long peakKiB = 0;      // VmHWM
};

Memory readMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:")
            status >> memory.residentKiB;
        else if (key == "VmHWM:")
            status >> memory.peakKiB;
        status.ignore(1 << 20, '\n');
    }
    return memory;
}

void report(const char* phase, long done, const Memory& memory)
{
    std::printf("%-8s %8ld  rss %7ld KiB  peak %7ld KiB\n", phase, done, memory.residentKiB, memory.peakKiB);
    std::fflush(stdout);
}

platform::Page* topPage()
{
    auto* page = qobject_cast<platform::Page*>(QApplication::activeModalWidget());
    return page && page->isVisible() && !page->isEnded() ? page : nullptr;
}

void click(platform::Page& page, int id)
{
    QWidget* control = page.control(id);
    if (!control) {
        std::fprintf(stderr, "soak: no control %d on the page on top\n", id);
        std::exit(2);
    }
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

long argument(int argc, char** argv, int index, long fallback)
{
    if (argc <= index)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value < 1 || value > 100000000) {
        std::fprintf(stderr, "soak: counts are whole numbers from 1 to 100000000\n");
        std::exit(2);
    }
    return value;
}

class Soak {
public:
    Soak(long cycles, long ticks) : cycles(cycles), ticks(ticks) { }

    // Acts on whichever page is on top, then comes back through the event loop of the next page.
    void step()
    {
        platform::Page* page = topPage();
        if (!page) {
            schedule();
            return;
        }
        progress.restart();
        if (auto* input = dynamic_cast<quorvel1*>(page)) {
            schedule();
            click(*input, quorvel1::IDC_submit);
        } else if (auto* animation = dynamic_cast<quorvel_animation*>(page)) {
            if (cyclesDone < cycles) {
                ++cyclesDone;
                checkpoint("cycles", cyclesDone, cycles);
                schedule();
                click(*animation, quorvel_animation::IDC_back);
            } else {
                animate(*animation);
            }
        } else {
            schedule();
        }
    }

    void start()
    {
        progress.start();
        schedule();
        // A page that never comes up would otherwise leave the loop waiting for ever.
        auto* watchdog = new QTimer(qApp);
        QObject::connect(watchdog, &QTimer::timeout, qApp, [this] {
            if (progress.elapsed() > 60000) {
                std::fprintf(stderr, "soak: stuck for a minute after %ld cycles\n", cyclesDone);
                std::exit(2);
            }
        });
        watchdog->start(1000);
    }

    bool grew() const { return growthKiB > SlackKiB; }
    long growth() const { return growthKiB; }

private:
    void schedule()
    {
        QTimer::singleShot(0, qApp, [this] { step(); });
    }

    void animate(quorvel_animation& page)
    {
        // Top speed from the trackbar as a user leaves it, then Animate.
        page.trackbar(quorvel_animation::IDC_SLIDER1)->setValue(100);
        page.sendNotify(quorvel_animation::IDC_SLIDER1, platform::NM_RELEASEDCAPTURE);
        click(page, quorvel_animation::IDC_animate);
        if (!page.hasTimer(quorvel_animation::AnimationTimer)) {
            std::fprintf(stderr, "soak: Animate started no timer\n");
            std::exit(2);
        }
        for (long t = 1; t <= ticks; ++t) {
            // The timer's own tick, delivered now instead of after its period: one tick, one paint.
            page.fireTimer(quorvel_animation::AnimationTimer);
            if (t % 1000 == 0)
                QCoreApplication::processEvents();
            checkpoint("ticks", t, ticks);
            progress.restart();
        }
        click(page, platform::IDCANCEL);
    }

    // Ten checkpoints per phase. The first checkpoint of each phase ends its warm-up (the cycles
    // make pages and sweeps; the first ticks also give the page its first real paint and backing
    // store), and every later one of the phase is measured against it.
    void checkpoint(const char* phase, long done, long total)
    {
        const long every = total >= 10 ? total / 10 : 1;
        if (done % every != 0 && done != total)
            return;
        const Memory memory = readMemory();
        report(phase, done, memory);
        if (phase != warmPhase) {
            warmPhase = phase;
            warmResidentKiB = memory.residentKiB;
            return;
        }
        if (memory.residentKiB - warmResidentKiB > growthKiB)
            growthKiB = memory.residentKiB - warmResidentKiB;
    }

    long cycles;
    long ticks;
    long cyclesDone = 0;
    const char* warmPhase = nullptr;
    long warmResidentKiB = 0;
    long growthKiB = 0;
    QElapsedTimer progress;
};

}  // namespace

int main(int argc, char** argv)
{
    const long cycles = argument(argc, argv, 1, 10000);
    const long ticks = argument(argc, argv, 2, 100000);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel"));
    ProcessRecords records;
    ApplicationPages pages(records);
    records.pageMode = 1;

    report("start", 0, readMemory());
    Soak soak(cycles, ticks);
    soak.start();
    platform::PageDriver::run(pages.input());

    const Memory end = readMemory();
    report("end", 0, end);
    std::printf("growth after warm-up: %ld KiB (slack %ld KiB)\n", soak.growth(), SlackKiB);
    if (soak.grew()) {
        std::fprintf(stderr, "soak: resident memory grew after warm-up\n");
        return 1;
    }
    return 0;
}
