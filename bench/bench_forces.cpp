// Cost of the forces: `quorvel curve --forces` against `quorvel curve --kinematics` on the default
// linkage at step position 50 (625 rows), each as the command computes and writes it (sweep,
// kinematics, forces, CSV text), in one process, without the process's start that both share;
// then the batch's answer with the forces' summary, in linkages per second on one core.
// Goals: forces / kinematics at most 1.3; the batch with forces at least 5,000 linkages/s. Read the
// medians of interleaved repetitions on a busy machine:
//   build/bench/bench_forces --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include "cli/batch.h"
#include "files/forces_csv.h"
#include "files/kinematics_csv.h"
#include "median_ratio.h"
#include "model/forces.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr char DefaultLine[] = R"({"dimensions": {"a": 2, "Bx": 5, "By": 0, "c": 3, "b": 3, "d": 3, "e": 1,)"
                               R"( "Gx": 7, "Gy": 2, "f": 2, "g": 3, "h": 3, "i": 3}, "step_position": 50})";

void curveKinematics(benchmark::State& state)
{
    auto model = std::make_unique<LinkageModel>();
    for (auto _ : state) {
        sweepLinkage(*model, DefaultDimensions, InputSketch{}, 50);
        const std::string text = kinematicsCsv(*model, analyseKinematics(*model));
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["steps"] = model->stepCount;
}

void curveForces(benchmark::State& state)
{
    auto model = std::make_unique<LinkageModel>();
    const ForceInputs inputs{.loadX = 0, .loadY = -20};
    for (auto _ : state) {
        sweepLinkage(*model, DefaultDimensions, InputSketch{}, 50);
        const Kinematics kinematics = analyseKinematics(*model);
        const std::string text = forcesCsv(*model, kinematics, analyseForces(*model, kinematics, inputs));
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["steps"] = model->stepCount;
}

void batchLine(benchmark::State& state, bool forces)
{
    auto model = std::make_unique<LinkageModel>();
    const ForceInputs inputs{.loadX = 0, .loadY = -20};
    std::string answer;
    long long lineNumber = 0;
    for (auto _ : state) {
        answer.clear();
        cli::answerBatchLine(answer, DefaultLine, ++lineNumber,
                             {.kinematics = true, .forces = forces ? &inputs : nullptr}, *model);
        benchmark::DoNotOptimize(answer.data());
        benchmark::ClobberMemory();
    }
    state.counters["linkages_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(curveKinematics)->Name("curve_kinematics_625")->Unit(benchmark::kMicrosecond);
BENCHMARK(curveForces)->Name("curve_forces_625")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, kinematics_625, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, forces_625, true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(
        argc, argv,
        {{"curve_forces_625", "curve_kinematics_625", "curve --forces over curve --kinematics"},
         {"batchLine/forces_625", "batchLine/kinematics_625",
          "batch answer with forces over with kinematics"}});
}
