// Throughput of `quorvel curve --batch`: one line of the default linkage at step position 50
// (625 solved steps) read, swept and answered, coupler point only and with every joint, beside
// the bare sweep of the same linkage in the same process. Reports linkages per second on one
// core, then the CPU time of each answer as a multiple of the sweep's (the batch's goal: 1.5x at
// most for the coupler answer). On a busy machine interleave repetitions and read the medians:
//   build/bench/bench_batch --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// The whole program on the same input, from the top folder:
//   yes '{"dimensions":{"a":2,"Bx":5,"By":0,"c":3,"b":3,"d":3,"e":1,"Gx":7,"Gy":2,"f":2,"g":3,"h":3,"i":3}}'
//     | head -n 100000 > /tmp/lines.jsonl; time build/app/quorvel curve --batch < /tmp/lines.jsonl > /dev/null
#include "cli/batch.h"
#include "median_ratio.h"
#include "model/motion.h"
#include "repeated_sweep.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr char DefaultLine[] = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1,)"
                               R"( "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}, "step_position": 50})";

void batchLine(benchmark::State& state, bool joints)
{
    auto model = std::make_unique<LinkageModel>();
    std::string answer;
    long long lineNumber = 0;
    for (auto _ : state) {
        answer.clear();
        cli::answerBatchLine(answer, DefaultLine, ++lineNumber, {.joints = joints}, *model);
        benchmark::DoNotOptimize(answer.data());
        benchmark::ClobberMemory();
    }
    state.counters["steps"] = model->stepCount;
    state.counters["bytes_out"] = double(answer.size());
    state.counters["linkages_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The sweep alone, as the batch line above runs it: the linkage assembled once, every run from the
// same branches.
void bareSweep(benchmark::State& state)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, DefaultDimensions, InputSketch{}, 50);
    sweepEachIteration(state, *model);
    state.counters["steps"] = model->stepCount;
}

BENCHMARK_CAPTURE(batchLine, coupler_625, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, joints_625, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(bareSweep)->Name("sweep_625")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(
        argc, argv,
        {{"batchLine/coupler_625", "sweep_625", "batch answer over the bare sweep"},
         {"batchLine/joints_625", "sweep_625", "batch answer with --joints over the bare sweep"}});
}
