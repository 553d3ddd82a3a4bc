// Long runs of Back and Submit: the chain of pages grows by two with every cycle, yet neither the
// process's memory, nor the call stack, nor the number of windows may grow with it.
// QUORVEL_CYCLES sets the number of cycles (2000 by default; the sanitizer build runs fewer).
#include <QApplication>
#include <QTest>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer run-time (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "animation/quorvel_animation.h"
#include "app/quorvel.h"
#include "app/quorvelDlg.h"
#include "input/quorvel1.h"
#include "tests/app/first_pages.h"
#include "tests/support/gui_kit.h"

using namespace testkit;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed blocks back in quarantine, so the resident size climbs until that is
// full whatever the program does; the allocator's count of live bytes is the measure there.
long long memoryInUse() { return static_cast<long long>(__sanitizer_get_current_allocated_bytes()); }
#else
// Memory in use: the resident size of this process in bytes, from the kernel's own count.
long long memoryInUse()
{
    std::ifstream statm("/proc/self/statm");
    long long totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}
#endif

int cyclesToRun()
{
    const char* text = std::getenv("QUORVEL_CYCLES");
    if (!text)
        return 2000;
    const long value = std::strtol(text, nullptr, 10);
    return value >= 10 && value <= 1000000 ? static_cast<int>(value) : 2000;
}

}  // namespace

class CyclesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { verifyNoWindowLeft(); }

    void backAndSubmitManyTimes()
    {
        const int cycles = cyclesToRun();
        const int warmUp = std::max(1, cycles / 10);
        CQuorvelApp app;
        ModalScript script;
        script.setPollInterval(0);

        // Where each handler-time step finds its stack and how many windows exist, cycle by cycle.
        std::uintptr_t lowestStack = UINTPTR_MAX, highestStack = 0;
        int mostWidgets = 0, widgetsAfterWarmUp = 0;
        long long residentAfterWarmUp = 0, residentAtEnd = 0;
        int cyclesDone = 0;
        QElapsedTimer clock;

        apptest::continueFromTheTitlePage(script);
        apptest::submitTheFigure(script);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            script.on<quorvel_animation>(
                QStringLiteral("animation page of cycle %1").arg(cycle), [&, cycle](quorvel_animation& page) {
                    // The frame address, not a local's: with stack-use-after-return detection the sanitizer
                    // moves locals off the stack.
                    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
                    const int widgets = static_cast<int>(QApplication::allWidgets().size());
                    if (cycle == warmUp) {
                        residentAfterWarmUp = memoryInUse();
                        widgetsAfterWarmUp = widgets;
                        clock.start();
                    }
                    if (cycle >= warmUp) {
                        lowestStack = std::min(lowestStack, here);
                        highestStack = std::max(highestStack, here);
                        mostWidgets = std::max(mostWidgets, widgets);
                    }
                    clickControl(&page, quorvel_animation::IDC_back);
                });
            script.on<quorvel1>(QStringLiteral("input page of cycle %1").arg(cycle), [&](quorvel1& input) {
                ++cyclesDone;
                clickControl(&input, quorvel1::IDC_submit);
            });
        }
        script.on<quorvel_animation>("last animation page", [&](quorvel_animation& page) {
            residentAtEnd = memoryInUse();
            clickControl(&page, platform::IDCANCEL);
        });

        script.start();
        QVERIFY(!app.initInstance());
        QVERIFY2(script.finished(), qPrintable(script.stuckAt()));
        QVERIFY(!script.timedOut());
        QCOMPARE(cyclesDone, cycles);

        const double mebibyte = 1024.0 * 1024.0;
        qInfo("%d cycles; after %d: %.1f MiB in use, %d widgets; at the end: %.1f MiB; stack spread %llu "
              "bytes; "
              "%.2f ms per cycle after warm-up",
              cycles, warmUp, residentAfterWarmUp / mebibyte, widgetsAfterWarmUp, residentAtEnd / mebibyte,
              static_cast<unsigned long long>(highestStack - lowestStack),
              clock.isValid() ? double(clock.elapsed()) / std::max(1, cycles - warmUp) : 0.0);

        // Every cycle runs its pages from the same depth of the stack.
        QCOMPARE(highestStack - lowestStack, std::uintptr_t(0));
        // Ended pages are gone, not hidden: the windows of one page at a time.
        QCOMPARE(mostWidgets, widgetsAfterWarmUp);
        // Flat memory: a page left behind per cycle would cost far more than this slack in all.
        QVERIFY2(residentAtEnd - residentAfterWarmUp < 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("memory in use grew by %1 KiB")
                                .arg((residentAtEnd - residentAfterWarmUp) / 1024)));
    }
};

QUORVEL_GUI_TEST_MAIN(CyclesTest)
#include "cycles_test.moc"
