// The path synthesis against its goals, as a timing program (one fit is far too long for Google
// Benchmark's repetitions): recoverable point sets from random clicked linkages, moved and scaled,
// and the literature's straight line and ten-point closed curve. One thread, as on one core.
//   build/bench/bench_fit [SETS] [FIRST_SEED] [TIME_LIMIT_SECONDS]
//                         [published|trace|recoverable|stop|shapes|quick|nearmiss]
// The published curves and the trace start from the atlas in the cache when it is there (as
// `quorvel atlas` leaves it), unless QUORVEL_BENCH_NO_ATLAS is set: the same fits as
// `quorvel fit` and `quorvel fit --no-atlas`.
#include "fit/atlas.h"
#include "fit/path_fit.h"
#include "fit/quick_answers.h"
#include "fit_shapes.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The atlas the fits start from, or null; read once, before any fit's clock starts.
const fit::Atlas* benchAtlas = nullptr;

// Eight joints clicked at random in the sketch area, clear of its edges.
InputSketch randomClicks(std::mt19937_64& random)
{
    std::uniform_int_distribution<int> pixel(20, 352);
    InputSketch sketch{};
    sketch.clickCount = 8;
    for (int joint = 1; joint <= 8; ++joint) {
        sketch.clickX[joint] = pixel(random);
        sketch.clickY[joint] = pixel(random);
    }
    return sketch;
}

// Eight points along the drawn curve of a random clicked linkage that sweeps at least 100 rows,
// moved by up to 1000 units and scaled by 0.01 to 100.
struct RecoverableSet {
    fit::TargetPoints targets;
    std::string motion;  // how the source linkage's crank moves
};

RecoverableSet recoverableSet(std::mt19937_64& random)
{
    auto model = std::make_unique<LinkageModel>();
    for (;;) {
        const InputSketch sketch = randomClicks(random);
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

// A published benchmark curve of path synthesis and the largest distance of the published
// four-bar's curve from its points, in units of the points' span.
struct PublishedCurve {
    const char* name;
    fit::TargetPoints targets;
    double publishedError;
};

std::vector<PublishedCurve> publishedCurves()
{
    return {
        {"Kunjur-Krishnamurty 18 points",
         {{{0.5, 1.1},
           {0.4, 1.1},
           {0.3, 1.1},
           {0.2, 1.0},
           {0.1, 0.9},
           {0.05, 0.75},
           {0.02, 0.6},
           {0, 0.5},
           {0, 0.4},
           {0.03, 0.3},
           {0.1, 0.25},
           {0.15, 0.2},
           {0.2, 0.3},
           {0.3, 0.4},
           {0.4, 0.5},
           {0.5, 0.7},
           {0.6, 0.9},
           {0.6, 1.0}},
          {}},
         3.5e-2},
        {"Bulatovic \"D\" 25 points",
         {{{7.03, 5.99}, {6.95, 5.45}, {6.77, 5.03}, {6.4, 4.6},   {5.91, 4.03}, {5.43, 3.56}, {4.93, 2.94},
           {4.67, 2.6},  {4.38, 2.2},  {4.04, 1.67}, {3.76, 1.22}, {3.76, 1.97}, {3.76, 2.78}, {3.76, 3.56},
           {3.76, 4.34}, {3.76, 4.91}, {3.76, 5.47}, {3.8, 5.98},  {4.07, 6.4},  {4.53, 6.75}, {5.07, 6.85},
           {5.05, 6.84}, {5.89, 6.83}, {6.41, 6.8},  {6.92, 6.58}},
          {}},
         1.4e-2},
    };
}

// What an answer misses, as "transmission 12.3, order 0.4"; "-" when it meets every requirement.
std::string missesOf(const fit::FitResult& result)
{
    if (result.answers.empty())
        return "no answer";
    std::string text;
    for (const fit::Miss& miss : result.answers.front().misses) {
        char part[80];
        std::snprintf(part, sizeof part, "%s%s %.3g", text.empty() ? "" : ", ",
                      std::string(fit::requirementName(miss.kind)).c_str(), miss.by);
        text += part;
    }
    return text.empty() ? "-" : text;
}

// Each published curve with the default requirements: whether the first answer meets them and
// passes as close as the published four-bar, and how many distinct answers meet them all.
void fitPublishedCurves(double timeLimit, std::uint64_t seed)
{
    std::printf("published curves: default requirements, one thread, time limit %g s, seed %llu\n", timeLimit,
                static_cast<unsigned long long>(seed));
    for (const PublishedCurve& curve : publishedCurves()) {
        fit::FitSettings settings;
        settings.threads = 1;
        settings.atlas = benchAtlas;
        settings.timeLimit = timeLimit;
        settings.seed = seed;
        const fit::FitResult result = fit::fitPoints(curve.targets, settings);
        const double span = fit::pointSpan(curve.targets.points);
        int meeting = 0;
        for (const fit::FitAnswer& answer : result.answers)
            meeting += answer.meets();
        const fit::FitAnswer* first = result.answers.empty() ? nullptr : &result.answers.front();
        std::printf(
            "  %-32s error_max/span %.3e (published %.1e) %s, first meets: %s, transmission %.1f deg, "
            "size %.2f, answers meeting all: %d of %zu, %.2f s, %d starts, %s\n",
            curve.name, first ? first->errorMax / span : INFINITY, curve.publishedError,
            first && first->errorMax / span <= curve.publishedError ? "at most" : "ABOVE",
            first && first->meets() ? "yes" : "no", first ? first->transmissionMinDeg : NAN,
            first ? first->size : NAN, meeting, result.answers.size(), result.seconds, result.starts,
            fit::stopName(result.stopped).c_str());
    }
}

// Points along the curve of a random clicked linkage that meets the default requirements, with
// Gaussian noise of `noise` of the span: the first answer's root mean square distance against
// the noise.
void fitNoisyTrace(int count, double noise, double timeLimit, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    auto model = std::make_unique<LinkageModel>();
    fit::TargetPoints targets;
    for (;;) {
        const InputSketch sketch = randomClicks(random);
        const DimensionSet dimensions = dimensionsFromSketch(sketch);
        sweepLinkage(*model, dimensions, sketch, fit::JudgingStepPosition);
        if (model->stepCount < 100)
            continue;
        targets.points.clear();
        for (int k = 0; k < count; ++k) {
            const int row = k * (model->stepCount - 1) / count;
            targets.points.push_back(
                {model->pointX[row][CouplerPointSlot], model->pointY[row][CouplerPointSlot]});
        }
        if (!fit::checkTargetPoints(targets).empty()
            || !fit::measureAnswer(targets.points, dimensions, sketch, 0, 0, {}).meets())
            continue;
        break;
    }
    const double span = fit::pointSpan(targets.points);
    std::normal_distribution<double> gauss(0, noise * span);
    for (fit::TargetPoint& p : targets.points) {
        p.x += gauss(random);
        p.y += gauss(random);
    }
    fit::FitSettings settings;
    settings.threads = 1;
    settings.atlas = benchAtlas;
    settings.timeLimit = timeLimit;
    const fit::FitResult result = fit::fitPoints(targets, settings);
    std::printf(
        "%d-point trace, noise %.1e of the span (seed %llu): error_rms/noise %.2f, error_max/span %.3e, "
        "first misses: %s, %.2f s, %d starts, %s\n",
        count, noise, static_cast<unsigned long long>(seed),
        result.found ? result.errorRms / (noise * span) : INFINITY, result.errorMax / span,
        missesOf(result).c_str(), result.seconds, result.starts, fit::stopName(result.stopped).c_str());
}

// The first answer's error on each hard shape, default requirements, one thread, and the median.
// A first answer that misses a requirement is no fit a designer can take: it counts as infinite
// ("misses ..."). The first answer's error whatever it misses is printed beside it, with its
// median, for comparison with runs that counted it.
void fitHardShapes(double timeLimit, std::uint64_t seed)
{
    std::printf("hard shapes: default requirements, one thread, time limit %g s, seed %llu, atlas %s\n",
                timeLimit, static_cast<unsigned long long>(seed), benchAtlas ? "yes" : "no");
    std::vector<double> errors, anyErrors;
    for (const auto& [name, targets] : hardShapes()) {
        fit::FitSettings settings;
        settings.threads = 1;
        settings.atlas = benchAtlas;
        settings.timeLimit = timeLimit;
        settings.seed = seed;
        const fit::FitResult result = fit::fitPoints(targets, settings);
        const double span = fit::pointSpan(targets.points);
        const double anyError = result.found ? result.errorMax / span : INFINITY;
        const bool meets = result.found && result.answers.front().meets();
        errors.push_back(meets ? anyError : INFINITY);
        anyErrors.push_back(anyError);
        if (meets)
            std::printf("  %-30s error_max/span %.3e, meets every requirement\n", name, anyError);
        else
            std::printf("  %-30s error_max/span inf, misses %s (its error_max/span %.3e)\n", name,
                        missesOf(result).c_str(), anyError);
    }
    std::printf("  median first-answer error_max/span %.3e (a miss counted as infinite); whatever it misses "
                "%.3e\n",
                median(errors), median(anyErrors));
}

// Quick answers: from the points to the atlas's answers judged and ranked, as the fit dialog
// lists them when a trace ends, on each hard shape and published curve (the fastest of five
// runs each, the machine being shared), and the median over them.
void quickAnswerTimes()
{
    if (!benchAtlas) {
        std::printf("quick answers: no atlas in the cache\n");
        return;
    }
    std::printf("quick answers: default requirements, atlas of %zu\n", benchAtlas->size());
    std::vector<std::pair<const char*, fit::TargetPoints>> shapes = hardShapes();
    for (const PublishedCurve& curve : publishedCurves())
        shapes.emplace_back(curve.name, curve.targets);
    // The longest trace a fit takes, whose every point judges each answer.
    fit::TargetPoints longTrace;
    for (int k = 0; k < fit::MaxTargetPoints; ++k) {
        const double t = 2 * std::numbers::pi * k / fit::MaxTargetPoints;
        longTrace.points.push_back({std::cos(t) + 0.3 * std::cos(2 * t), 0.6 * std::sin(t)});
    }
    shapes.emplace_back("trace of the most points", longTrace);
    std::vector<double> times;
    for (const auto& [name, targets] : shapes) {
        double fastest = INFINITY;
        std::vector<fit::FitAnswer> answers;
        for (int run = 0; run < 5; ++run) {
            const auto began = std::chrono::steady_clock::now();
            answers = fit::quickAnswers(targets, *benchAtlas, {});
            fastest = std::min(
                fastest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        times.push_back(fastest);
        const double span = fit::pointSpan(targets.points);
        std::printf("  %-32s %6.1f ms, %zu answers, first error_max/span %.3e, meets: %s\n", name, fastest,
                    answers.size(), answers.empty() ? INFINITY : answers.front().errorMax / span,
                    !answers.empty() && answers.front().meets() ? "yes" : "no");
    }
    std::printf("  median %.1f ms over %zu shapes\n", median(times), times.size());
}

// The near-misses of the published curves: Kunjur-Krishnamurty's points with 40 degrees and size
// 3, each seed's first answer and the closest answer that misses a requirement.
void nearMisses(double timeLimit)
{
    fit::Requirements asked;
    asked.minTransmissionDeg = 40;
    asked.maxSize = 3;
    const PublishedCurve curve = publishedCurves().front();
    const double span = fit::pointSpan(curve.targets.points);
    std::printf("near-misses: %s, transmission 40 deg, size 3, one thread, time limit %g s\n", curve.name,
                timeLimit);
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        fit::FitSettings settings;
        settings.threads = 1;
        settings.atlas = benchAtlas;
        settings.timeLimit = timeLimit;
        settings.seed = seed;
        settings.requirements = asked;
        const fit::FitResult result = fit::fitPoints(curve.targets, settings);
        const fit::FitAnswer* missing = nullptr;
        for (const fit::FitAnswer& answer : result.answers)
            if (!answer.meets() && (!missing || answer.errorMax < missing->errorMax))
                missing = &answer;
        std::printf("  seed %llu: first error_max/span %.3e, misses: %s; closest missing %.3e\n",
                    static_cast<unsigned long long>(seed), result.found ? result.errorMax / span : INFINITY,
                    missesOf(result).c_str(), missing ? missing->errorMax / span : NAN);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const int sets = argc > 1 ? std::atoi(argv[1]) : 10;
    std::unique_ptr<fit::Atlas> atlas;
    if (!std::getenv("QUORVEL_BENCH_NO_ATLAS")) {
        const std::size_t wanted = fit::atlasEntriesWanted();
        atlas = fit::readAtlasFile(fit::atlasPath(wanted), wanted).atlas;
    }
    benchAtlas = atlas.get();
    std::printf("atlas: %s\n", atlas ? std::to_string(atlas->size()).c_str() : "none");
    const unsigned long long firstSeed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    fit::FitSettings settings;
    settings.threads = 1;
    settings.timeLimit = argc > 3 ? std::atof(argv[3]) : 10;
    // Whatever passes the points: the recoverable sets come from clicked linkages, most of them
    // rockers.
    settings.requirements = fit::Requirements::relaxed();
    settings.atlas = benchAtlas;

    // A fifth argument runs one part only: published, trace, recoverable or stop.
    const std::string only = argc > 4 ? argv[4] : "";
    const auto runs = [&](const char* part) { return only.empty() || only == part; };
    if (runs("published"))
        fitPublishedCurves(2, firstSeed);
    if (only == "shapes")
        fitHardShapes(settings.timeLimit, firstSeed);
    if (only == "quick")
        quickAnswerTimes();
    if (only == "nearmiss")
        nearMisses(settings.timeLimit);
    if (runs("trace"))
        for (std::uint64_t seed = 1; seed <= 5; ++seed)
            fitNoisyTrace(500, 0.002, 2, seed);
    if (!runs("recoverable"))
        return only == "stop" ? (std::printf("%s\n", stopLatency().c_str()), 0) : 0;
    std::printf("\n");

    std::printf("recoverable sets: 8 points, relaxed requirements, one thread, time limit %g s\n",
                settings.timeLimit);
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
