// The main of a benchmark that paints with Qt: an application object, on the offscreen platform
// when there is no display, then Google Benchmark's own steps.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

inline int runGuiBenchmarks(int argc, char** argv)
{
    // The frame needs fonts, not a screen: with no display to talk to, run on the offscreen
    // platform so that `make bench` works on a headless machine too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets, for the Kinematics window's plots.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
