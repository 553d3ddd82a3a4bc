// Assembly of the Stephenson III six-bar from its thirteen dimensions and the clicked sketch.
#include "model/linkage.h"
#include "model/pose.h"
#include "model/stephenson_layout.h"

#include <cmath>

namespace {

__extension__ typedef __int128 WideInt;  // click differences need 33 bits, their products 66

// The side of Q->P on which the clicked target R lies. Screen y grows downwards, so a positive
// cross product on the screen is the right-hand side in the model frame: branch -1. Collinear
// clicks, and a sketch never clicked, give +1.
std::int32_t branchFromSketch(const InputSketch& sketch, int p, int q, int r)
{
    const WideInt pqX = WideInt(sketch.clickX[p]) - sketch.clickX[q];
    const WideInt pqY = WideInt(sketch.clickY[p]) - sketch.clickY[q];
    const WideInt rqX = WideInt(sketch.clickX[r]) - sketch.clickX[q];
    const WideInt rqY = WideInt(sketch.clickY[r]) - sketch.clickY[q];
    const WideInt cross = pqX * rqY - pqY * rqX;
    return cross > 0 ? -1 : +1;
}

}  // namespace

void assembleModel(LinkageModel& model, const DimensionSet& dimensions, const InputSketch& sketch)
{
    model.passExponent = SweepPassExponent;
    model.crankLength = dimensions.a;

    // Every row, because the sweep reads a ground joint in whichever row it fills and the
    // renderer tells ground joints by comparing rows 0 and MaxSteps - 1.
    for (int row = 0; row < MaxSteps; ++row) {
        model.pointX[row][GroundBSlot] = dimensions.Bx;
        model.pointY[row][GroundBSlot] = dimensions.By;
        model.pointX[row][GroundGSlot] = dimensions.Gx;
        model.pointY[row][GroundGSlot] = dimensions.Gy;
    }

    int k = 1;
    for (const DyadLayout& layout : StephensonThree) {
        Dyad& dyad = model.dyads[k++];
        dyad.firstPoint = layout.firstPoint;
        dyad.secondPoint = layout.secondPoint;
        dyad.targetPoint = layout.targetPoint;
        dyad.firstLength = dimensions.*layout.firstLength;
        dyad.secondLength = dimensions.*layout.secondLength;
        dyad.branch = branchFromSketch(sketch, layout.clickP, layout.clickQ, layout.clickR);
    }
    model.dyadCount = StephensonDyadCount;
}

DimensionSet assembledDimensions(const LinkageModel& model)
{
    DimensionSet d{};
    d.a = model.crankLength;
    d.Bx = model.pointX[0][GroundBSlot];
    d.By = model.pointY[0][GroundBSlot];
    d.Gx = model.pointX[0][GroundGSlot];
    d.Gy = model.pointY[0][GroundGSlot];
    int k = 1;
    for (const DyadLayout& layout : StephensonThree) {
        const Dyad& dyad = model.dyads[k++];
        d.*layout.firstLength = dyad.firstLength;
        d.*layout.secondLength = dyad.secondLength;
    }
    return d;
}

DimensionSet dimensionsFromSketch(const InputSketch& sketch)
{
    // Differences in double: the int difference of two extreme coordinates would overflow.
    const auto dx = [&](int p, int q) { return double(sketch.clickX[p]) - double(sketch.clickX[q]); };
    const auto dy = [&](int p, int q) { return double(sketch.clickY[p]) - double(sketch.clickY[q]); };
    const auto length = [&](int p, int q) { return std::sqrt(dx(p, q) * dx(p, q) + dy(p, q) * dy(p, q)); };

    DimensionSet d{};
    d.a = length(1, 2);
    d.c = length(2, 3);
    d.b = length(3, 4);
    d.d = length(2, 5);
    d.e = length(3, 5);
    d.f = length(5, 6);
    d.g = length(6, 7);
    d.h = length(5, 8);
    d.i = length(6, 8);
    d.Bx = dx(4, 1);
    // Screen y grows downwards; the dimensions count upwards from joint 1.
    d.By = dy(1, 4);
    d.Gx = dx(7, 1);
    d.Gy = dy(1, 7);
    return d;
}

StephensonBranches branchesFromSketch(const InputSketch& sketch)
{
    StephensonBranches branches{};
    for (int k = 0; k < StephensonDyadCount; ++k) {
        const DyadLayout& layout = StephensonThree[k];
        branches[k] = branchFromSketch(sketch, layout.clickP, layout.clickQ, layout.clickR);
    }
    return branches;
}
