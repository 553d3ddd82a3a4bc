// The path synthesis against its goals, as a timing program (one fit is far too long for Google
// Benchmark's repetitions): recoverable point sets from random clicked linkages, moved and scaled,
// and the literature's straight line and ten-point closed curve. One thread, as on one core.
//   build/bench/bench_fit [SETS] [FIRST_SEED] [TIME_LIMIT_SECONDS]
#include "fit/path_fit.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Eight points along the drawn curve of a random clicked linkage that sweeps at least 100 rows,
// moved by up to 1000 units and scaled by 0.01 to 100.
struct RecoverableSet {
    fit::TargetPoints targets;
    std::string motion;  // how the source linkage's crank moves
};

RecoverableSet recoverableSet(std::mt19937_64& random)
{
    auto model = std::make_unique<LinkageModel>();
    std::uniform_int_distribution<int> pixel(20, 352);
    for (;;) {
        InputSketch sketch{};
        sketch.clickCount = 8;
        for (int joint = 1; joint <= 8; ++joint) {
            sketch.clickX[joint] = pixel(random);
            sketch.clickY[joint] = pixel(random);
        }
        sweepLinkage(*model, dimensionsFromSketch(sketch), sketch);
        if (model->stepCount < 100)
            continue;
        const double scale = std::pow(10.0, std::uniform_real_distribution<double>(-2, 2)(random));
        const double moveX = std::uniform_real_distribution<double>(-1000, 1000)(random);
        const double moveY = std::uniform_real_distribution<double>(-1000, 1000)(random);
        fit::TargetPoints targets;
        for (int k = 0; k < 8; ++k) {
            const int row = k * (model->stepCount - 1) / 8;
            targets.points.push_back({model->pointX[row][CouplerPointSlot] * scale + moveX,
                                      model->pointY[row][CouplerPointSlot] * scale + moveY});
        }
        if (fit::checkTargetPoints(targets).empty())
            return {targets, std::string(crankMotionName(analyseKinematics(*model).summary.crank))};
    }
}

// How the crank of a linkage moves as the animation sweeps it.
std::string motionOf(const DimensionSet& dimensions, const InputSketch& sketch)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, sketch);
    return std::string(crankMotionName(analyseKinematics(*model).summary.crank));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0)
        return NAN;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How long a fit takes to return once told to stop, as a dialog's Escape waits for it: thirty
// scattered points that no linkage passes exactly, on two threads, stopped at moments spread
// over its first second. Only fits still searching when told count.
std::string stopLatency()
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> coordinate(0, 100);
    fit::TargetPoints scattered;
    for (int k = 0; k < 30; ++k)
        scattered.points.push_back({coordinate(random), coordinate(random)});
    std::vector<double> milliseconds;
    int found = 0;
    constexpr int Trials = 20;
    for (int trial = 0; trial < Trials; ++trial) {
        std::atomic<bool> stop{false};
        fit::FitSettings settings;
        settings.threads = 2;
        settings.timeLimit = 60;
        settings.seed = static_cast<std::uint64_t>(trial + 1);
        settings.stop = &stop;
        fit::FitResult result;
        std::thread fit([&] { result = fit::fitPoints(scattered, settings); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 47 * trial));
        const auto told = std::chrono::steady_clock::now();
        stop.store(true, std::memory_order_release);
        fit.join();
        if (result.stopped != fit::FitStop::Stopped)
            continue;
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - told).count());
        found += result.found;
    }
    if (milliseconds.empty())
        return "stop latency: no fit was still searching when told to stop";
    char line[200];
    std::snprintf(
        line, sizeof line,
        "stop latency over %zu fits of 30 scattered points stopped 50 to 943 ms in: median %.1f ms, "
        "largest %.1f ms; an answer kept by %d",
        milliseconds.size(), median(milliseconds),
        *std::max_element(milliseconds.begin(), milliseconds.end()), found);
    return line;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int sets = argc > 1 ? std::atoi(argv[1]) : 10;
    const unsigned long long firstSeed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    fit::FitSettings settings;
    settings.threads = 1;
    settings.timeLimit = argc > 3 ? std::atof(argv[3]) : 10;

    std::printf("recoverable sets: 8 points, one thread, time limit %g s\n", settings.timeLimit);
    std::printf("%6s %12s %14s %9s %12s %-10s %-10s %s\n", "set", "span", "error/span", "seconds",
                "evaluations", "stop", "source", "answer");
    std::vector<double> seconds;
    int within = 0;
    for (int set = 0; set < sets; ++set) {
        std::mt19937_64 random(firstSeed + set);
        const auto [targets, motion] = recoverableSet(random);
        settings.seed = firstSeed + set;
        const fit::FitResult result = fit::fitPoints(targets, settings);
        const double span = fit::pointSpan(targets.points);
        const double relative = result.found ? result.errorMax / span : INFINITY;
        within += relative <= 1e-3;
        seconds.push_back(result.seconds);
        std::printf("%6d %12.5g %14.3e %9.3f %12lld %-10s %-10s %s\n", set, span, relative, result.seconds,
                    result.evaluations, fit::stopName(result.stopped).c_str(), motion.c_str(),
                    result.found ? motionOf(result.dimensions, result.clicks).c_str() : "-");
    }
    std::printf("within 1e-3 of the span: %d of %d; median %.3f s\n\n", within, sets, median(seconds));

    fit::TargetPoints line;
    for (int k = 0; k < 6; ++k)
        line.points.push_back({20, 20 + 5.0 * k});
    settings.seed = 1;
    fit::FitResult result = fit::fitPoints(line, settings);
    std::printf("straight line, six points (20,20)...(20,45): error_max/span %.3e, %.3f s, %s\n",
                result.errorMax / fit::pointSpan(line.points), result.seconds,
                fit::stopName(result.stopped).c_str());

    const fit::TargetPoints closed{{{20, 10},
                                    {17.66, 15.142},
                                    {11.736, 17.878},
                                    {5, 16.928},
                                    {0.60307, 12.736},
                                    {0.60307, 7.2638},
                                    {5, 3.0718},
                                    {11.736, 2.1215},
                                    {17.66, 4.8577},
                                    {20, 10}},
                                   {}};
    // The published point list repeats its first point as its last; consecutive, so not a repeat.
    result = fit::fitPoints(closed, settings);
    std::printf("ten-point closed curve: sum of squared distances %.3e (published four-bar best 4.2e-4), "
                "error_max %.3e, %.3f s, %s\n",
                result.errorRms * result.errorRms * 10, result.errorMax, result.seconds,
                fit::stopName(result.stopped).c_str());

    std::printf("\n%s\n", stopLatency().c_str());
    return 0;
}
