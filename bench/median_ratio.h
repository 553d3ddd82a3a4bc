// A console reporter that adds, after the usual table, the median CPU time of some benchmarks as a
// multiple of another's, measured in the same process. With repetitions interleaved
// (--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true) the ratio holds on a
// busy machine, where absolute times do not.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MedianRatioReporter : public benchmark::ConsoleReporter {
public:
    // Numerator and denominator by the names the table shows for single runs, and what the
    // ratio measures.
    struct Ratio {
        std::string numerator;
        std::string denominator;
        std::string what;
    };
    explicit MedianRatioReporter(std::vector<Ratio> ratios) : ratios(std::move(ratios)) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                cpuTimes[run.benchmark_name()].push_back(
                    run.cpu_accumulated_time / static_cast<double>(run.iterations) / perUnit(run));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios) {
            const double numerator = median(ratio.numerator);
            const double denominator = median(ratio.denominator);
            if (numerator > 0 && denominator > 0)
                std::printf("%s: %.2fx (medians of %zu and %zu runs)\n", ratio.what.c_str(),
                            numerator / denominator, cpuTimes[ratio.numerator].size(),
                            cpuTimes[ratio.denominator].size());
        }
    }

private:
    // A benchmark that sets the counter "per" (poses in one iteration, say) is compared per unit.
    static double perUnit(const Run& run)
    {
        const auto found = run.counters.find("per");
        return found != run.counters.end() && found->second.value > 0 ? found->second.value : 1.0;
    }

    double median(const std::string& name)
    {
        std::vector<double>& times = cpuTimes[name];
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    std::vector<Ratio> ratios;
    std::map<std::string, std::vector<double>> cpuTimes;
};

// BENCHMARK_MAIN with the reporter above.
inline int runWithRatios(int argc, char** argv, std::vector<MedianRatioReporter::Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
