// The run of a path synthesis: independent starts on a pool of threads until one converges, the
// time runs out, the budget of starts is spent or the caller says stop; then the closest answers
// are judged on their drawn curves. A start searches among full-turn linkages or among rocking
// ones (fit_internal.h lists the stages).
#include "fit/fit_internal.h"

#include <deque>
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
// The closest distinct answers polished again once the starts are done, and the share of the time
// limit the starts leave them: an approximate answer's polish in a start is cut short (see
// RefineIterations), and finishing the best few is worth more than a few more starts.
constexpr int RefinedAnswers = 3;
constexpr double RefineShare = 0.25;
// The share of the time limit left at the end for judging the answers on their drawn curves,
// and before it the share for bringing near-misses onto the requirements: a repair takes a few
// tenths of a second, and without time of its own the refining would leave it none.
constexpr double JudgingShare = 0.05;
constexpr double RepairShare = 0.1;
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
    std::vector<char> finished;  // a start's result is in (done or not)
    std::mutex mutex;
    int nextStart = 0;
    int maxStarts = 0;
    int firstConverged = 0;  // maxStarts until one converges
    int settledAt = 0;       // maxStarts until the run settles: the starts it weighs
    long long evaluations = 0;
    double bestError = -1;
    SettleRule settle;  // fed the starts finished in a row from the first

    // The starts the run takes and weighs: up to the first that converged or where it settled.
    int end() const { return std::min({firstConverged + 1, settledAt, maxStarts}); }

    // Feeds the rule the starts finished in a row, in the order of their numbers, so that where
    // the run settles does not depend on the threads. Called under the lock.
    void advanceInARow()
    {
        while (!settle.settled() && settle.added() < maxStarts
               && finished[static_cast<std::size_t>(settle.added())]) {
            settle.add(starts[static_cast<std::size_t>(settle.added())].worstPoint);
            if (settle.settled())
                settledAt = settle.settledAt();
        }
    }
};

// The closest answers by the search's measure, judged on their drawn curves (a rocking linkage's
// may not pass every point on the branches the search took), one of each distinct linkage, and
// measured against the requirements. Ranked by meeting them all, then by the largest distance.
struct Candidate {
    const StartResult* start;
    FitAnswer answer;
};

// Near-misses brought onto the requirements before the answers are ranked, closest first while
// there is time; `repaired` keeps their new starts. One that becomes the same linkage as another
// answer kept stays as it was, so the answers stay distinct.
void repairNearMisses(const TargetPoints& search, const TargetPoints& targets, std::vector<Candidate>& kept,
                      std::deque<StartResult>& repaired, const RunControl& control,
                      const Requirements& requirements)
{
    std::vector<std::size_t> closestFirst(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        closestFirst[k] = k;
    std::stable_sort(closestFirst.begin(), closestFirst.end(), [&](std::size_t p, std::size_t q) {
        return kept[p].answer.errorMax < kept[q].answer.errorMax;
    });
    for (std::size_t k : closestFirst) {
        if (control.over())
            return;
        if (kept[k].answer.meets())
            continue;
        std::optional<RepairedAnswer> onto
            = repairNearMiss(targets, search, requirements, *kept[k].start, kept[k].answer, control);
        if (!onto)
            continue;
        bool same = false;
        for (std::size_t other = 0; other < kept.size(); ++other)
            same = same || (other != k && sameAnswer(*kept[other].start, onto->start));
        if (same)
            continue;
        repaired.push_back(std::move(onto->start));
        kept[k] = {&repaired.back(), std::move(onto->answer)};
    }
}

std::vector<FitAnswer> chooseAnswers(const Problem& problem, const TargetPoints& search,
                                     const TargetPoints& targets, const std::vector<StartResult>& starts,
                                     const std::vector<int>& order, const RunControl& control,
                                     const FitSettings& settings)
{
    const int wanted = std::clamp(settings.answers, 1, MaxAnswers);
    const std::size_t enough = static_cast<std::size_t>(std::max(UsableAnswersCompared, 2 * wanted));
    std::vector<Candidate> kept;
    int weighed = 0;
    for (int start : order) {
        if (control.stopRequested() && (!kept.empty() || weighed >= AnswersWeighedAfterStop))
            break;
        const StartResult& result = starts[static_cast<std::size_t>(start)];
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const Candidate& other) { return sameAnswer(*other.start, result); }))
            continue;
        ++weighed;
        const std::optional<JudgedAnswer> judged = judgeAnswer(problem, search.points, result);
        if (!judged)
            continue;
        const Answer& answer = judged->answer;
        kept.push_back({&result,
                        measureAnswer(search.points, answer.dimensions, judged->clicks, answer.originX,
                                      answer.originY, settings.requirements)});
        if (kept.size() == enough)
            break;
    }
    // A traced path was searched on fewer points: every point judges the answers kept.
    if (search.points.size() != targets.points.size()) {
        for (Candidate& candidate : kept) {
            const FitAnswer& a = candidate.answer;
            candidate.answer = measureAnswer(targets.points, a.dimensions, a.clicks, a.originX, a.originY,
                                             settings.requirements);
        }
    }
    std::deque<StartResult> repaired;  // kept's repaired starts point into it
    repairNearMisses(search, targets, kept, repaired, control, settings.requirements);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& p, const Candidate& q) { return ranksBefore(p.answer, q.answer); });
    std::vector<FitAnswer> answers;
    for (std::size_t k = 0; k < kept.size() && k < static_cast<std::size_t>(wanted); ++k)
        answers.push_back(std::move(kept[k].answer));
    return answers;
}

// Runs starts on settings.threads threads (the caller's among them, the one that reports
// progress) until one converges, the time runs out, the budget is spent or the caller says stop.
// Workers take starts in increasing order and take none past a start that converged, so every
// start up to the first that converged is finished, whichever thread ran it. A start that fails
// (it cannot allocate, say) counts as unfinished; it never ends the program.
void runStarts(const Problem& problem, const std::vector<TargetPoint>& points, const FitSettings& settings,
               const std::vector<AtlasStart>& fromAtlas, const RunControl& control, Clock::time_point began,
               double limit, Search& search)
{
    auto worker = [&](bool reports) {
        for (;;) {
            int start;
            {
                std::lock_guard lock(search.mutex);
                if (search.nextStart >= search.end() || control.over())
                    return;
                start = search.nextStart++;
            }
            StartResult result;
            bool converged = false;
            try {
                // Atlas and random starts take turns: the atlas finds the shapes it holds, the
                // random starts those it cannot (a stretch of a larger loop, say), and neither
                // waits for the other to run out. The atlas holds full turns only: where rockers
                // are allowed, it takes one turn in four (measured on bench/bench_fit's
                // recoverable sets, mostly rockers, which one in two slowed twofold).
                const int turn = problem.limits.rockingAllowed ? 4 : 2;
                const auto index = static_cast<std::size_t>(start / turn);
                const bool fromTheAtlas = start % turn == 0 && index < fromAtlas.size();
                result = runStart(problem, settings.seed, start, control,
                                  fromTheAtlas ? &fromAtlas[index] : nullptr);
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
                search.finished[static_cast<std::size_t>(start)] = 1;
                search.advanceInARow();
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
// converged or where the run settled, or all that finished. Adds up their evaluations.
std::vector<int> weighedClosestFirst(const Search& search, long long& evaluations)
{
    const int weighed = search.end();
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

// Polishes the closest distinct answers again, closest first, while there is time, and orders
// the starts closest first once more.
void refineClosest(const Problem& problem, std::vector<StartResult>& starts, std::vector<int>& order,
                   const RunControl& control, long long& evaluations)
{
    std::vector<const StartResult*> refined;
    for (int start : order) {
        if (static_cast<int>(refined.size()) == RefinedAnswers || control.over())
            break;
        StartResult& result = starts[static_cast<std::size_t>(start)];
        if (!std::isfinite(result.worstPoint)
            || std::any_of(refined.begin(), refined.end(),
                           [&](const StartResult* other) { return sameAnswer(*other, result); }))
            continue;
        const long long before = result.evaluations;
        refineStart(problem, result, control);
        evaluations += result.evaluations - before;
        refined.push_back(&result);
    }
    std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
        return starts[static_cast<std::size_t>(p)].worstPoint
            < starts[static_cast<std::size_t>(q)].worstPoint;
    });
}

}  // namespace

void detail::SettleRule::add(double worstPoint)
{
    if (settled())
        return;
    if (worstPoint < best_ * (1 - Improvement) || (std::isfinite(worstPoint) && lastImprovement_ < 0))
        lastImprovement_ = added_;
    best_ = std::min(best_, worstPoint);
    ++added_;
    if (lastImprovement_ >= 0 && added_ >= StartsBeforeSettling && added_ >= 2 * (lastImprovement_ + 1))
        settledAt_ = added_;
}

int defaultThreads()
{
    return static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxThreads)));
}

std::string stopName(FitStop stop)
{
    switch (stop) {
    case FitStop::Converged: return "converged";
    case FitStop::Settled: return "settled";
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
    FitSettings asked = settings;
    asked.requirements = requirementsFor(targets, settings.requirements);
    const TargetPoints search = searchPoints(targets);
    const Problem problem = problemOf(targets, asked.requirements);
    const int maxStarts = std::clamp(settings.maxStarts, 1, MaxStarts);

    Search run;
    run.starts.resize(static_cast<std::size_t>(maxStarts));
    run.finished.assign(static_cast<std::size_t>(maxStarts), 0);
    run.maxStarts = maxStarts;
    run.firstConverged = maxStarts;
    run.settledAt = maxStarts;
    const auto until = [&](double share) {
        RunControl part = control;
        part.deadline = began
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit * share));
        return part;
    };
    const std::vector<AtlasStart> fromAtlas = settings.atlas
        ? atlasStarts(problem, *settings.atlas, asked.requirements)
        : std::vector<AtlasStart>{};
    runStarts(problem, search.points, settings, fromAtlas, until(1 - RefineShare), began, limit, run);

    long long evaluations = 0;
    std::vector<int> order = weighedClosestFirst(run, evaluations);
    if (run.firstConverged == maxStarts)
        refineClosest(problem, run.starts, order, until(1 - RepairShare - JudgingShare), evaluations);
    FitResult result;
    result.targets = targets;
    result.answers = chooseAnswers(problem, search, targets, run.starts, order, control, asked);
    if (!result.answers.empty()) {
        result.found = true;
        result.hold(result.answers.front());
    }
    result.evaluations = evaluations;
    result.starts = static_cast<int>(order.size());
    result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (run.firstConverged < maxStarts)
        result.stopped = FitStop::Converged;
    else if (control.stopRequested())
        result.stopped = FitStop::Stopped;
    else if (run.settledAt < maxStarts)
        result.stopped = FitStop::Settled;
    else if (static_cast<int>(order.size()) < maxStarts)
        result.stopped = FitStop::TimeLimit;
    else
        result.stopped = FitStop::Budget;
    return result;
}

}  // namespace fit
