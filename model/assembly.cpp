// Assembly of the Stephenson III six-bar from its thirteen dimensions and the clicked sketch.
#include "model/linkage.h"

namespace {

__extension__ typedef __int128 WideInt;   // click differences need 33 bits, their products 66

struct DyadLayout {
    int firstPoint, secondPoint, targetPoint;
    double DimensionSet::*firstLength;
    double DimensionSet::*secondLength;
    int clickP, clickQ, clickR;   // figure joints: second known, first known, target
};

// Dyad 1 places joint 3 from the crank tip and B; dyad 2 joint 5 from joints 2 and 3 (the rigid
// triangle 2-3-5); dyad 3 joint 6 from joint 5 and G; dyad 4 the coupler point, joint 8, from
// joints 5 and 6 (the rigid triangle 5-6-8).
constexpr DyadLayout stephensonThree[] = {
    {1, 2, 3, &DimensionSet::c, &DimensionSet::b, 4, 2, 3},
    {1, 3, 4, &DimensionSet::d, &DimensionSet::e, 3, 2, 5},
    {4, 5, 6, &DimensionSet::f, &DimensionSet::g, 7, 5, 6},
    {4, 6, 7, &DimensionSet::h, &DimensionSet::i, 6, 5, 8},
};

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

} // namespace

void assembleModel(LinkageModel& model, const DimensionSet& dimensions, const InputSketch& sketch)
{
    model.passExponent = 2;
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
    for (const DyadLayout& layout : stephensonThree) {
        Dyad& dyad = model.dyads[k++];
        dyad.firstPoint = layout.firstPoint;
        dyad.secondPoint = layout.secondPoint;
        dyad.targetPoint = layout.targetPoint;
        dyad.firstLength = dimensions.*layout.firstLength;
        dyad.secondLength = dimensions.*layout.secondLength;
        dyad.branch = branchFromSketch(sketch, layout.clickP, layout.clickQ, layout.clickR);
    }
    model.dyadCount = 4;
}
