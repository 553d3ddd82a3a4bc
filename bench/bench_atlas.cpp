// The atlas against its goals, as a timing program: the build (entries, seconds, memory and the
// file's size) and the lookup of the nearest 200 on one thread.
//   build/bench/bench_atlas [ENTRIES] [THREADS] [FILE [read]]
// FILE (default: a temporary file, removed after) is where the built atlas is written; with
// `read`, an atlas already there is only read and looked up.
#include "fit/atlas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in kilobytes on Linux
}

// Targets for the lookup: shapes of the literature's kinds (closed, crossing, cusped, cornered,
// open), 25 to 500 points each.
std::vector<std::vector<fit::TargetPoint>> lookupTargets()
{
    std::vector<std::vector<fit::TargetPoint>> targets;
    const auto add = [&](int count, auto shape) {
        std::vector<fit::TargetPoint> points;
        for (int k = 0; k < count; ++k) {
            const std::complex<double> z = shape(2 * std::numbers::pi * k / count);
            points.push_back({z.real(), z.imag()});
        }
        targets.push_back(points);
    };
    using C = std::complex<double>;
    add(25, [](double t) { return C(std::cos(t), 0.6 * std::sin(t) + 0.2 * std::cos(2 * t)); });
    add(40, [](double t) { return C(std::sin(t), 0.5 * std::sin(2 * t)); });
    add(60, [](double t) { return std::polar(1.0, t) + std::polar(1.0 / 3, -2 * t); });
    add(18,
        [](double t) { return C(16 * std::pow(std::sin(t), 3), 13 * std::cos(t) - 5 * std::cos(2 * t)); });
    add(500,
        [](double t) { return C(std::cos(t) + 0.3 * std::cos(3 * t), std::sin(t) - 0.3 * std::sin(3 * t)); });
    add(30, [](double t) { return C(t, std::sin(t) * 0.3); });
    return targets;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : fit::DefaultAtlasEntries;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string path
        = argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "quorvel-bench-atlas.bin").string();

    const bool readOnly = argc > 4 && std::string(argv[4]) == "read";
    auto start = std::chrono::steady_clock::now();
    if (!readOnly) {
        fit::AtlasBuildSettings settings;
        settings.entries = entries;
        settings.threads = threads;
        int reports = 0;
        settings.progress = [&](std::size_t kept, std::size_t) {
            if (++reports == 1)
                std::printf("kept %zu of the first %zu candidates\n", kept, std::size_t{1} << 15);
        };
        const std::vector<fit::AtlasEntry> built = fit::buildAtlasEntries(settings);
        const double buildSeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        const std::string error = fit::writeAtlasFile(path, built, entries);
        const double writeSeconds = secondsSince(start);
        const auto fileBytes = error.empty() ? std::filesystem::file_size(path) : 0;
        std::printf("build: %zu entries on %d threads in %.2f s; written in %.2f s, %.1f MB%s%s\n",
                    built.size(), threads, buildSeconds, writeSeconds, static_cast<double>(fileBytes) / 1e6,
                    error.empty() ? "" : ", not written: ", error.c_str());
        std::printf("peak memory of the build: %.0f MB\n", peakMegabytes());
    }

    start = std::chrono::steady_clock::now();
    fit::AtlasReading reading = fit::readAtlasFile(path, entries);
    const double readSeconds = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const fit::Atlas atlas(std::move(reading.entries));
    std::printf("load: read in %.2f s, indexed in %.2f s\n", readSeconds, secondsSince(start));
    if (argc <= 3)
        std::filesystem::remove(path);

    std::vector<double> milliseconds;
    for (const auto& target : lookupTargets()) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            start = std::chrono::steady_clock::now();
            const auto matches = atlas.nearest(target, fit::Requirements{}, 200);
            milliseconds.push_back(1000 * secondsSince(start));
            if (repeat == 0)
                std::printf("  %4zu points: %zu matches, nearest at %.4f\n", target.size(), matches.size(),
                            matches.empty() ? NAN : matches.front().distance);
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("lookup of the nearest 200, one thread: median %.2f ms, worst %.2f ms\n",
                milliseconds[milliseconds.size() / 2], milliseconds.back());
    std::printf("peak memory: %.0f MB (the build's entries are freed before the file is read)\n",
                peakMegabytes());
    return 0;
}
