// The sweep against a general constraint solver, SolveSpace's libslvs, on the same poses: the
// rows of the default rocker's 625-step sweep solved again from the sweep's crank tip, each
// started from the row before (the start a general solver gets when it follows a crank), each
// answer the sweep's own joints. Reports the time of a whole sweep and of all those poses, then
// libslvs's median CPU time per pose over the sweep's per stored step (goal: at least 2,000).
// On a busy machine:
//   build/bench/bench_slvs --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// Built only where Debian's libslvs1-dev is installed.
#include "median_ratio.h"
#include "model/linkage.h"
#include "model/motion.h"

#include <benchmark/benchmark.h>

#include <cstring>  // slvs.h uses memset without including it

#include <slvs.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The default linkage's sweep at step position 50, with the branches it starts from.
struct Reference {
    std::unique_ptr<LinkageModel> model = std::make_unique<LinkageModel>();
    int branches[MaxDyads] = {};

    Reference()
    {
        sweepLinkage(*model, DefaultDimensions, InputSketch{}, 50);
        for (int k = 1; k <= model->dyadCount; ++k)
            branches[k] = model->dyads[k].branch;
        // The sweep turned some branches at limit positions; the next sweep starts as the first.
        sweepLinkage(*model, DefaultDimensions, InputSketch{}, 50);
    }
};

const Reference& reference()
{
    static const Reference shared;
    return shared;
}

void sweep(benchmark::State& state)
{
    auto model = std::make_unique<LinkageModel>(*reference().model);
    for (auto _ : state) {
        for (int k = 1; k <= model->dyadCount; ++k)
            model->dyads[k].branch = reference().branches[k];
        runSweep(*model);
        benchmark::DoNotOptimize(model->pointX[model->stepCount - 1][CouplerPointSlot]);
        benchmark::ClobberMemory();
    }
    state.counters["per"] = model->stepCount;
}

// The Stephenson III in a libslvs sketch: group 1 holds the plane and the joints each pose fixes
// (pivot, crank tip, B, G); group 2 the four joints the dyads solve, held by the eight lengths.
class SlvsLinkage {
public:
    explicit SlvsLinkage(const LinkageModel& model)
    {
        const DimensionSet d = DefaultDimensions;
        // Plane: origin (params 1-3) and normal (params 4-7, the identity quaternion).
        for (int h = 1; h <= 3; ++h)
            params.push_back(Slvs_MakeParam(h, 1, 0.0));
        params.push_back(Slvs_MakeParam(4, 1, 1.0));
        for (int h = 5; h <= 7; ++h)
            params.push_back(Slvs_MakeParam(h, 1, 0.0));
        entities.push_back(Slvs_MakePoint3d(101, 1, 1, 2, 3));
        entities.push_back(Slvs_MakeNormal3d(102, 1, 4, 5, 6, 7));
        entities.push_back(Slvs_MakeWorkplane(Plane, 1, 101, 102));
        // Joints by slot: entity 110 + slot, params 10 + 2 slot and the next.
        for (int slot = 0; slot < JointCount; ++slot) {
            const bool known
                = slot == PivotSlot || slot == CrankTipSlot || slot == GroundBSlot || slot == GroundGSlot;
            const Slvs_hGroup group = known ? 1 : 2;
            const Slvs_hParam x = 10 + 2 * slot;
            params.push_back(Slvs_MakeParam(x, group, model.pointX[0][slot]));
            params.push_back(Slvs_MakeParam(x + 1, group, model.pointY[0][slot]));
            entities.push_back(Slvs_MakePoint2d(110 + slot, group, Plane, x, x + 1));
        }
        const struct {
            int a, b;
            double length;
        } lengths[] = {{RockerBTipSlot, CrankTipSlot, d.c},       {RockerBTipSlot, GroundBSlot, d.b},
                       {TriangleApexSlot, CrankTipSlot, d.d},     {TriangleApexSlot, RockerBTipSlot, d.e},
                       {RockerGTipSlot, TriangleApexSlot, d.f},   {RockerGTipSlot, GroundGSlot, d.g},
                       {CouplerPointSlot, TriangleApexSlot, d.h}, {CouplerPointSlot, RockerGTipSlot, d.i}};
        Slvs_hConstraint h = 1;
        for (const auto& link : lengths)
            constraints.push_back(Slvs_MakeConstraint(h++, 2, SLVS_C_PT_PT_DISTANCE, Plane, link.length,
                                                      110 + link.a, 110 + link.b, 0, 0));
        failed.resize(constraints.size());
    }

    // Solves the pose whose crank tip is that of `row`, starting from the joints of the row before.
    bool solve(const LinkageModel& model, int row)
    {
        for (int slot : {RockerBTipSlot, TriangleApexSlot, RockerGTipSlot, CouplerPointSlot}) {
            param(slot, 0).val = model.pointX[row - 1][slot];
            param(slot, 1).val = model.pointY[row - 1][slot];
        }
        param(CrankTipSlot, 0).val = model.pointX[row][CrankTipSlot];
        param(CrankTipSlot, 1).val = model.pointY[row][CrankTipSlot];
        Slvs_System system{};
        system.param = params.data();
        system.params = static_cast<int>(params.size());
        system.entity = entities.data();
        system.entities = static_cast<int>(entities.size());
        system.constraint = constraints.data();
        system.constraints = static_cast<int>(constraints.size());
        system.failed = failed.data();
        system.faileds = static_cast<int>(failed.size());
        Slvs_Solve(&system, 2);
        return system.result == SLVS_RESULT_OKAY;
    }

    // Largest distance of a solved joint from the sweep's row.
    double deviation(const LinkageModel& model, int row)
    {
        double worst = 0;
        for (int slot : {RockerBTipSlot, TriangleApexSlot, RockerGTipSlot, CouplerPointSlot})
            worst = std::fmax(worst,
                              std::hypot(param(slot, 0).val - model.pointX[row][slot],
                                         param(slot, 1).val - model.pointY[row][slot]));
        return worst;
    }

private:
    static constexpr Slvs_hEntity Plane = 103;
    Slvs_Param& param(int slot, int axis) { return params[7 + 2 * slot + axis]; }

    std::vector<Slvs_Param> params;
    std::vector<Slvs_Entity> entities;
    std::vector<Slvs_Constraint> constraints;
    std::vector<Slvs_hConstraint> failed;
};

void slvs(benchmark::State& state)
{
    const LinkageModel& model = *reference().model;
    SlvsLinkage linkage(model);
    // The poses it solves to the sweep's own joints, found before timing: beside the limit
    // positions, from the other branch's row, it finds no answer or the other assembly, which a
    // general solver has no way to choose.
    std::vector<int> rows;
    for (int row = 1; row < model.stepCount; ++row) {
        if (linkage.solve(model, row) && linkage.deviation(model, row) < 1e-6)
            rows.push_back(row);
    }
    for (auto _ : state) {
        for (int row : rows)
            benchmark::DoNotOptimize(linkage.solve(model, row));
    }
    state.counters["per"] = double(rows.size());
    state.counters["left_out"] = double(model.stepCount - 1 - int(rows.size()));
}

BENCHMARK(sweep)->Name("sweep_625")->Unit(benchmark::kMicrosecond);
BENCHMARK(slvs)->Name("slvs_625")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"slvs_625", "sweep_625", "libslvs per pose over the sweep per pose"}});
}
