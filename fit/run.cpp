// The run of a path synthesis: independent starts on a pool of threads until one converges, the
// time runs out, the budget of starts is spent or the caller says stop; then the closest answers
// are judged on their drawn curves. A start searches among full-turn linkages or among rocking
// ones (fit_internal.h lists the stages).
#include "fit/fit_internal.h"

#include <mutex>
#include <thread>

namespace fit {

using namespace detail;

namespace {

// A start ends the fit when the search's own measure is exact and its drawn curve passes every
// point within DrawnTolerance of the span (the polyline of the rows cannot pass exactly).
constexpr double DrawnTolerance = 1e-3;
// How many usable answers, closest first, the fit compares on their drawn curves.
constexpr int UsableAnswersCompared = 8;
// After a stop, how many answers the judging may still weigh in all while it has none: a stopped
// fit keeps its best answer so far if it can, but the caller is waiting.
constexpr int AnswersWeighedAfterStop = 8;

bool startConverged(const Problem& problem, const std::vector<TargetPoint>& points, const StartResult& start)
{
    if (!(start.worstPoint < ConvergedFraction))
        return false;
    const std::optional<JudgedAnswer> judged = judgeAnswer(problem, points, start);
    return judged && judged->distance.max <= DrawnTolerance * problem.span;
}

// What the starts have found so far; the pool's threads share it under one lock.
struct Search {
    std::vector<StartResult> starts;
    std::mutex mutex;
    int nextStart = 0;
    int firstConverged = 0;  // maxStarts until one converges
    long long evaluations = 0;
    double bestError = -1;
};

// The closest answers by the search's measure, judged on their drawn curves: a rocking linkage's
// may not pass every point on the branches the search took.
FitResult judgeClosest(const Problem& problem, const std::vector<TargetPoint>& points,
                       const std::vector<StartResult>& starts, const std::vector<int>& order,
                       const RunControl& control)
{
    FitResult result;
    int usable = 0, weighed = 0;
    for (int start : order) {
        if (control.stopRequested() && (result.found || weighed >= AnswersWeighedAfterStop))
            break;
        ++weighed;
        const std::optional<JudgedAnswer> answer = judgeAnswer(problem, points, starts[start]);
        if (!answer)
            continue;
        if (!result.found || answer->distance.max < result.errorMax) {
            result.found = true;
            result.dimensions = answer->answer.dimensions;
            result.clicks = answer->clicks;
            result.originX = answer->answer.originX;
            result.originY = answer->answer.originY;
            result.errorMax = answer->distance.max;
            result.errorRms = answer->distance.rms;
        }
        if (++usable == UsableAnswersCompared)
            break;
    }
    return result;
}

// Runs starts on settings.threads threads (the caller's among them, the one that reports
// progress) until one converges, the time runs out, the budget is spent or the caller says stop.
// Workers take starts in increasing order and take none past a start that converged, so every
// start up to the first that converged is finished, whichever thread ran it. A start that fails
// (it cannot allocate, say) counts as unfinished; it never ends the program.
void runStarts(const Problem& problem, const std::vector<TargetPoint>& points, const FitSettings& settings,
               const RunControl& control, Clock::time_point began, double limit, Search& search)
{
    auto worker = [&](bool reports) {
        for (;;) {
            int start;
            {
                std::lock_guard lock(search.mutex);
                if (search.nextStart >= search.firstConverged || control.over())
                    return;
                start = search.nextStart++;
            }
            StartResult result;
            bool converged = false;
            try {
                result = runStart(problem, settings.seed, start, control);
                converged = startConverged(problem, points, result);
            } catch (...) {
                result = StartResult{};
            }
            FitProgress progress;
            {
                std::lock_guard lock(search.mutex);
                if (converged)
                    search.firstConverged = std::min(search.firstConverged, start);
                search.evaluations += result.evaluations;
                if (std::isfinite(result.worstPoint)
                    && (search.bestError < 0 || result.worstPoint * problem.span < search.bestError))
                    search.bestError = result.worstPoint * problem.span;
                search.starts[static_cast<std::size_t>(start)] = std::move(result);
                progress.bestError = search.bestError;
                progress.evaluations = search.evaluations;
            }
            if (reports && settings.progress) {
                progress.seconds = std::chrono::duration<double>(Clock::now() - began).count();
                progress.timeLimit = limit;
                settings.progress(progress);
            }
        }
    };
    // The pool joins when it goes out of scope, however this scope is left.
    const int threads = std::clamp(settings.threads, 1, MaxThreads);
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker, false);
    worker(true);
}

// The starts weighed, closest first by the search's own measure: those up to the first that
// converged, or all that finished. Adds up their evaluations.
std::vector<int> weighedClosestFirst(const Search& search, int maxStarts, long long& evaluations)
{
    const int weighed = std::min(search.firstConverged + 1, maxStarts);
    std::vector<int> order;
    for (int start = 0; start < weighed; ++start) {
        const StartResult& result = search.starts[static_cast<std::size_t>(start)];
        if (result.done) {
            order.push_back(start);
            evaluations += result.evaluations;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
        return search.starts[static_cast<std::size_t>(p)].worstPoint
            < search.starts[static_cast<std::size_t>(q)].worstPoint;
    });
    return order;
}

}  // namespace

std::string stopName(FitStop stop)
{
    switch (stop) {
    case FitStop::Converged: return "converged";
    case FitStop::Budget: return "budget";
    case FitStop::TimeLimit: return "time limit";
    case FitStop::Stopped: return "stopped";
    }
    return "budget";
}

FitResult fitPoints(const TargetPoints& targets, const FitSettings& settings)
{
    const Clock::time_point began = Clock::now();
    const double limit = std::clamp(settings.timeLimit, 0.0, MaxTimeLimit);
    RunControl control;
    control.deadline
        = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    control.stop = settings.stop;
    const Problem problem = problemOf(targets);
    const int maxStarts = std::clamp(settings.maxStarts, 1, MaxStarts);

    Search search;
    search.starts.resize(static_cast<std::size_t>(maxStarts));
    search.firstConverged = maxStarts;
    runStarts(problem, targets.points, settings, control, began, limit, search);

    long long evaluations = 0;
    const std::vector<int> order = weighedClosestFirst(search, maxStarts, evaluations);
    FitResult result = judgeClosest(problem, targets.points, search.starts, order, control);
    result.evaluations = evaluations;
    result.starts = static_cast<int>(order.size());
    result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (search.firstConverged < maxStarts)
        result.stopped = FitStop::Converged;
    else if (control.stopRequested())
        result.stopped = FitStop::Stopped;
    else if (static_cast<int>(order.size()) < maxStarts)
        result.stopped = FitStop::TimeLimit;
    else
        result.stopped = FitStop::Budget;
    return result;
}

}  // namespace fit
