// Cost of the forces: `quorvel curve --forces` against `quorvel curve --kinematics` on the default
// linkage at step position 50 (625 rows), each as the command computes and writes it (sweep,
// kinematics, forces, CSV text), in one process, without the process's start that both share;
// then the batch's answer with the forces' summary, in linkages per second on one core.
// The same two commands are also run whole, as a user runs them: the quorvel program started, its
// CPU time (user and system, the process's start included) read from the finished child.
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

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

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

// The CPU seconds of one run of the program with these arguments, or a negative number when it
// could not be started or did not succeed.
double childCpuSeconds(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), QUORVEL_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, QUORVEL_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds
        = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void processCurve(benchmark::State& state, bool forces)
{
    const std::string output
        = (std::filesystem::temp_directory_path() / ("bench_forces_" + std::to_string(getpid()) + ".csv"))
              .string();
    std::vector<std::string> arguments{"curve", "--kinematics", "-o", output};
    if (forces)
        arguments = {"curve", "--forces", "--load", "0,-20", "-o", output};
    double cpu = 0;
    for (auto _ : state) {
        const double seconds = childCpuSeconds(arguments);
        if (seconds < 0) {
            state.SkipWithError("the program did not run (build the quorvel target)");
            break;
        }
        cpu += seconds;
    }
    std::filesystem::remove(output);
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

BENCHMARK(curveKinematics)->Name("curve_kinematics_625")->Unit(benchmark::kMicrosecond);
BENCHMARK(curveForces)->Name("curve_forces_625")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, kinematics_625, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, forces_625, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(processCurve, kinematics, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(processCurve, forces, true)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(
        argc, argv,
        {{"curve_forces_625", "curve_kinematics_625", "curve --forces over curve --kinematics"},
         {"batchLine/forces_625", "batchLine/kinematics_625",
          "batch answer with forces over with kinematics"},
         {"processCurve/forces/iterations:10", "processCurve/kinematics/iterations:10",
          "the quorvel process: curve --forces over curve --kinematics", "child_cpu_ms"}});
}
