// Cost of one sweep of the linkage core: the default rocker, the full-turn linkage at the finest
// step, and a sweep that fills every row. Reports microseconds per sweep and nanoseconds per
// stored step.
#include "model/linkage.h"
#include "model/motion.h"
#include "repeated_sweep.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Member order: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
constexpr DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
const double finestStep = stepAngleFor(100);

void sweep(benchmark::State& state, const DimensionSet& dimensions, double stepAngle, int passExponent)
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, dimensions, InputSketch{});
    model->stepAngle = stepAngle;
    model->degToRad = degreesToRadians();
    model->passExponent = passExponent;
    sweepEachIteration(state, *model);
    const double steps = model->stepCount;
    state.counters["steps"] = steps;
    // Seconds per stored step, which the reporter shows in its time unit.
    state.counters["per_step"] = benchmark::Counter(
        steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("4 dyads");
}

// The default rocker: 625 steps with four reversals.
BENCHMARK_CAPTURE(sweep, default_625, DefaultDimensions, 1.0, 2)->Unit(benchmark::kMicrosecond);
// The full-turn linkage at the finest step: 1081 steps.
BENCHMARK_CAPTURE(sweep, full_turn_finest_1081, fullTurn, finestStep, 2)->Unit(benchmark::kMicrosecond);
// No page setting fills the rows: the angle rule stops a full turn, and five passes of the rocker
// at the finest step stop near 1900 rows. Seventeen passes run it into the 4500th row.
BENCHMARK_CAPTURE(sweep, default_finest_4500, DefaultDimensions, finestStep, 4)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
