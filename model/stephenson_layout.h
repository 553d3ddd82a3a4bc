// The Stephenson III as a dyad table: which joints each dyad joins, which dimensions are its
// lengths and which clicked joints choose its branch. The assembly and the single pose share it.
#pragma once

#include "model/linkage.h"

struct DyadLayout {
    int firstPoint, secondPoint, targetPoint;
    double DimensionSet::*firstLength;
    double DimensionSet::*secondLength;
    int clickP, clickQ, clickR;  // figure joints: second known, first known, target
};

// Dyad 1 places joint 3 from the crank tip and B; dyad 2 joint 5 from joints 2 and 3 (the rigid
// triangle 2-3-5); dyad 3 joint 6 from joint 5 and G; dyad 4 the coupler point, joint 8, from
// joints 5 and 6 (the rigid triangle 5-6-8).
inline constexpr DyadLayout StephensonThree[] = {
    {CrankTipSlot, GroundBSlot, RockerBTipSlot, &DimensionSet::c, &DimensionSet::b, 4, 2, 3},
    {CrankTipSlot, RockerBTipSlot, TriangleApexSlot, &DimensionSet::d, &DimensionSet::e, 3, 2, 5},
    {TriangleApexSlot, GroundGSlot, RockerGTipSlot, &DimensionSet::f, &DimensionSet::g, 7, 5, 6},
    {TriangleApexSlot, RockerGTipSlot, CouplerPointSlot, &DimensionSet::h, &DimensionSet::i, 6, 5, 8},
};
inline constexpr int StephensonDyadCount = 4;
