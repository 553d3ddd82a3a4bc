// The benchmarks' timed sweep: the model swept again once an iteration. A sweep turns branches at
// limit positions and keeps them, so each run first restores the branches the model held when
// timing began, and every run sweeps alike.
#pragma once

#include "model/linkage.h"

#include <benchmark/benchmark.h>

inline void sweepEachIteration(benchmark::State& state, LinkageModel& model)
{
    std::int32_t branches[MaxDyads] = {};
    for (int k = 1; k <= model.dyadCount && k < MaxDyads; ++k)
        branches[k] = model.dyads[k].branch;
    for (auto _ : state) {
        for (int k = 1; k <= model.dyadCount && k < MaxDyads; ++k)
            model.dyads[k].branch = branches[k];
        runSweep(model);
        benchmark::DoNotOptimize(model.pointX[model.stepCount - 1][CouplerPointSlot]);
        benchmark::ClobberMemory();
    }
}
