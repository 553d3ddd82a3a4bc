// The atlas against its goals, as a timing program: the build (entries, seconds, memory, the
// index's build and save, the file's size), the read with the kept index, the lookup of the
// nearest 200 on one thread, and how soon a store ends mid-read.
//   build/bench/bench_atlas [ENTRIES] [THREADS] [FILE [read|stop]]
// FILE (default: a temporary file, removed after) is where the built atlas is written; with
// `read`, an atlas already there is only read and looked up (its index also built afresh, to
// time it and to check that both give the same answers); with `stop`, a store reading FILE (which
// must be DIR/quorvel/atlas-ENTRIES.bin) is ended mid-read and the wait is timed.
#include "fit/atlas.h"
#include "fit/atlas_store.h"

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
#include <thread>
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

// A store asked for the atlas in FILE, ended `after` into its read: how long its end waits.
int timeStoreStop(const std::string& path, std::size_t entries)
{
    const std::filesystem::path file(path);
    if (file.parent_path().filename() != "quorvel"
        || file.filename() != "atlas-" + std::to_string(entries) + ".bin") {
        std::fprintf(stderr, "stop: FILE must be DIR/quorvel/atlas-%zu.bin\n", entries);
        return 2;
    }
    ::setenv("XDG_CACHE_HOME", std::filesystem::absolute(file.parent_path().parent_path()).c_str(), 1);
    ::setenv("QUORVEL_ATLAS_ENTRIES", std::to_string(entries).c_str(), 1);
    for (const int afterMs : {0, 20, 50, 100}) {
        std::chrono::steady_clock::time_point start;
        fit::AtlasStore::Phase phase;
        {
            fit::AtlasStore store;
            store.request();
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            phase = store.status().phase;
            start = std::chrono::steady_clock::now();
        }
        std::printf("store ended %3d ms into its read (%s): waited %.1f ms\n", afterMs,
                    phase == fit::AtlasStore::Phase::Reading ? "still reading" : "read already",
                    1000 * secondsSince(start));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : fit::DefaultAtlasEntries;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string path
        = argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "quorvel-bench-atlas.bin").string();
    const std::string mode = argc > 4 ? argv[4] : "";
    if (mode == "stop")
        return timeStoreStop(path, entries);

    auto start = std::chrono::steady_clock::now();
    if (mode != "read") {
        fit::AtlasBuildSettings settings;
        settings.entries = entries;
        settings.threads = threads;
        // How many candidates each tenth of the atlas costs: near-copies are dropped more often
        // as the atlas fills, which is where a build's time goes.
        std::size_t reports = 0, tenth = 0, keptBefore = 0, reportsBefore = 0;
        const auto began = std::chrono::steady_clock::now();
        settings.progress = [&](std::size_t kept, std::size_t wanted) {
            ++reports;
            if (kept < wanted * (tenth + 1) / 10)
                return;
            ++tenth;
            std::printf("  to %3zu%% of the entries: kept %zu of %zu candidates, %.2f s in\n", tenth * 10,
                        kept - keptBefore, (reports - reportsBefore) * (std::size_t{1} << 15),
                        secondsSince(began));
            keptBefore = kept;
            reportsBefore = reports;
        };
        std::vector<fit::AtlasEntry> built = fit::buildAtlasEntries(settings);
        const double buildSeconds = secondsSince(start);
        const std::size_t count = built.size();
        start = std::chrono::steady_clock::now();
        const fit::Atlas atlas(std::move(built));
        const double indexSeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        const std::size_t indexBytes = atlas.savedIndex().size();
        const double saveSeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        const std::string error = fit::writeAtlasFile(path, atlas, entries);
        const double writeSeconds = secondsSince(start);
        const auto fileBytes = error.empty() ? std::filesystem::file_size(path) : 0;
        std::printf("build: %zu entries on %d threads in %.2f s, indexed in %.2f s (index saved in %.3f s, "
                    "%.1f MB); written in %.2f s, %.1f MB%s%s\n",
                    count, threads, buildSeconds, indexSeconds, saveSeconds,
                    static_cast<double>(indexBytes) / 1e6, writeSeconds, static_cast<double>(fileBytes) / 1e6,
                    error.empty() ? "" : ", not written: ", error.c_str());
        std::printf("peak memory of the build: %.0f MB\n", peakMegabytes());
    }

    start = std::chrono::steady_clock::now();
    fit::AtlasReading reading = fit::readAtlasFile(path, entries);
    const double readSeconds = secondsSince(start);
    if (!reading.atlas) {
        std::fprintf(stderr, "no atlas of this version and %zu entries in %s\n", entries, path.c_str());
        return 1;
    }
    const fit::Atlas& atlas = *reading.atlas;
    std::printf("load: read with its index in %.3f s\n", readSeconds);
    if (argc <= 3)
        std::filesystem::remove(path);
    const double readPeak = peakMegabytes();

    std::vector<double> milliseconds;
    std::vector<std::vector<fit::AtlasMatch>> found;
    for (const auto& target : lookupTargets()) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            start = std::chrono::steady_clock::now();
            auto matches = atlas.nearest(target, fit::Requirements{}, 200);
            milliseconds.push_back(1000 * secondsSince(start));
            if (repeat == 0) {
                std::printf("  %4zu points: %zu matches, nearest at %.4f\n", target.size(), matches.size(),
                            matches.empty() ? NAN : matches.front().distance);
                found.push_back(std::move(matches));
            }
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("lookup of the nearest 200, one thread: median %.2f ms, worst %.2f ms\n",
                milliseconds[milliseconds.size() / 2], milliseconds.back());
    std::printf(
        "peak memory after the read: %.0f MB (the build's entries are freed before the file is read)\n",
        readPeak);

    if (mode == "read") {
        // The same entries with the index built afresh, as a load did before the file kept it.
        start = std::chrono::steady_clock::now();
        const fit::Atlas rebuilt(atlas.entries());
        std::printf("the index built afresh instead: %.2f s\n", secondsSince(start));
        bool same = true;
        const auto targets = lookupTargets();
        for (std::size_t t = 0; t < targets.size(); ++t) {
            const auto matches = rebuilt.nearest(targets[t], fit::Requirements{}, 200);
            same = same && matches.size() == found[t].size();
            for (std::size_t k = 0; same && k < matches.size(); ++k)
                same = matches[k].entry == found[t][k].entry && matches[k].distance == found[t][k].distance;
        }
        std::printf("lookups through the kept index and a fresh one: %s\n", same ? "identical" : "DIFFERENT");
    }
    return 0;
}
