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
        // A counter to compare in place of the CPU time: the time of a child process, say, which
        // the benchmark's own CPU time leaves out.
        std::string counter = {};
    };
    explicit MedianRatioReporter(std::vector<Ratio> ratios) : ratios(std::move(ratios)) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            cpuTimes[run.benchmark_name()].push_back(run.cpu_accumulated_time
                                                     / static_cast<double>(run.iterations) / perUnit(run));
            for (const auto& [name, counter] : run.counters)
                counterValues[run.benchmark_name() + '\n' + name].push_back(counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios) {
            std::vector<double>& numerators = valuesOf(ratio.numerator, ratio.counter);
            std::vector<double>& denominators = valuesOf(ratio.denominator, ratio.counter);
            const double numerator = median(numerators);
            const double denominator = median(denominators);
            if (numerator > 0 && denominator > 0)
                std::printf("%s: %.2fx (medians of %zu and %zu runs)\n", ratio.what.c_str(),
                            numerator / denominator, numerators.size(), denominators.size());
        }
    }

private:
    // A benchmark that sets the counter "per" (poses in one iteration, say) is compared per unit.
    static double perUnit(const Run& run)
    {
        const auto found = run.counters.find("per");
        return found != run.counters.end() && found->second.value > 0 ? found->second.value : 1.0;
    }

    std::vector<double>& valuesOf(const std::string& name, const std::string& counter)
    {
        return counter.empty() ? cpuTimes[name] : counterValues[name + '\n' + counter];
    }

    static double median(std::vector<double>& values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::vector<Ratio> ratios;
    std::map<std::string, std::vector<double>> cpuTimes;
    std::map<std::string, std::vector<double>> counterValues;  // by benchmark name and counter name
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
