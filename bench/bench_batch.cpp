// Throughput of `quorvel curve --batch`: one line of the default linkage at step position 50
// (625 solved steps) read, swept and answered, coupler point only and with every joint. Reports
// linkages per second on one core. The whole program on the same input, from the top folder:
//   yes '{"dimensions":{"a":2,"Bx":5,"By":0,"c":3,"b":3,"d":3,"e":1,"Gx":7,"Gy":2,"f":2,"g":3,"h":3,"i":3}}'
//     | head -n 100000 > /tmp/lines.jsonl; time build/app/quorvel curve --batch < /tmp/lines.jsonl > /dev/null
#include "cli/batch.h"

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
        cli::answerBatchLine(answer, DefaultLine, ++lineNumber, joints, *model);
        benchmark::DoNotOptimize(answer.data());
        benchmark::ClobberMemory();
    }
    state.counters["steps"] = model->stepCount;
    state.counters["bytes_out"] = double(answer.size());
    state.counters["linkages_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(batchLine, coupler_625, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(batchLine, joints_625, true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
