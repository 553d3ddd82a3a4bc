// Cost of the kinematics of a full sweep against the sweep itself: the default rocker swept into
// its 4500th row, then the velocities, accelerations and transmission angles of every row. The
// goal is at most 1.5 times the sweep; the last line prints the ratio of the two medians of CPU
// time, which other work on a shared machine disturbs less than wall time.
#include "model/kinematics.h"
#include "model/linkage.h"
#include "model/motion.h"
#include "repeated_sweep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Five passes of the rocker at the finest step stop near 1900 rows; seventeen run it into the
// 4500th row, as the sweep benchmark does.
std::unique_ptr<LinkageModel> fullRows()
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, DefaultDimensions, InputSketch{});
    model->stepAngle = stepAngleFor(100);
    model->degToRad = degreesToRadians();
    model->passExponent = 4;
    return model;
}

void sweep4500(benchmark::State& state)
{
    auto model = fullRows();
    sweepEachIteration(state, *model);
    state.counters["steps"] = model->stepCount;
}

void kinematics4500(benchmark::State& state)
{
    auto model = fullRows();
    runSweep(*model);
    for (auto _ : state) {
        Kinematics kinematics = analyseKinematics(*model);
        benchmark::DoNotOptimize(kinematics.rows.back().ax[CouplerPointSlot]);
        benchmark::ClobberMemory();
    }
    state.counters["steps"] = model->stepCount;
}

BENCHMARK(sweep4500)->Name("sweep_4500")->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(kinematics4500)->Name("kinematics_4500")->Unit(benchmark::kMicrosecond)->Repetitions(9);

// The console's table, and afterwards the ratio of the two medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                perRun[run.run_name.function_name].push_back(run.cpu_accumulated_time / run.iterations);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double sweep = median("sweep_4500");
        const double kinematics = median("kinematics_4500");
        if (sweep > 0 && kinematics > 0)
            std::printf("kinematics / sweep (medians of CPU time): %.2f\n", kinematics / sweep);
    }

private:
    double median(const std::string& name)
    {
        std::vector<double>& times = perRun[name];
        if (times.empty())
            return 0;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }

    std::map<std::string, std::vector<double>> perRun;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
