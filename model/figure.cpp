// The figure of a linkage; see figure.h.
#include "model/figure.h"

#include "model/motion.h"

namespace {

// A slot the dyad table names outside a row reads as the pivot's, so no picture reads past a row.
int validSlot(int slot) { return slot >= 0 && slot < MaxPointSlots ? slot : PivotSlot; }

}  // namespace

LinkageFigure linkageFigure(const LinkageModel& model)
{
    LinkageFigure figure;
    const int dyadCount = model.dyadCount >= 1 && model.dyadCount < MaxDyads ? model.dyadCount : 0;
    figure.couplerSlot = dyadCount > 0 ? validSlot(model.dyads[dyadCount].targetPoint) : PivotSlot;

    figure.links[0] = {PivotSlot, validSlot(model.dyads[1].firstPoint)};
    figure.linkCount = 1;
    for (int k = 1; k <= dyadCount; ++k) {
        const Dyad& dyad = model.dyads[k];
        const int target = validSlot(dyad.targetPoint);
        figure.links[static_cast<std::size_t>(figure.linkCount++)] = {validSlot(dyad.firstPoint), target};
        figure.links[static_cast<std::size_t>(figure.linkCount++)] = {target, validSlot(dyad.secondPoint)};
    }

    figure.ground[PivotSlot] = true;
    for (int slot = 1; slot < figure.couplerSlot; ++slot)
        figure.ground[static_cast<std::size_t>(slot)]
            = model.pointX[0][slot] == model.pointX[MaxSteps - 1][slot];

    figure.curveRows = solvedSteps(model);
    figure.curveCloses = figure.curveRows > 0 && curveClosed(model);
    return figure;
}

SquarePlacement placeInSquare(double left, double top, double span, double inner, double margin)
{
    return {inner / span, margin, left, top};
}
