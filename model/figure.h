// What a picture of a linkage draws of it (its links, its ground joints, its coupler curve and
// whether that closes) and how a figure is placed in a square. The animation page, the fit
// dialog's preview, the SVG export and the batch all read a linkage's figure from here, so that
// they draw one linkage alike. Standard C++ only.
#pragma once

#include "model/linkage.h"

#include <array>

// A link between two joint slots of a row.
struct FigureLink {
    int from;
    int to;
};

// The crank and two links for each dyad the model can hold.
inline constexpr int MaxFigureLinks = 1 + 2 * (MaxDyads - 1);

struct LinkageFigure {
    // The crank (from the pivot, which stands at the model origin), then each dyad as the two
    // links that meet at its solved joint. A slot past the row's slots reads as the pivot's.
    std::array<FigureLink, MaxFigureLinks> links{};
    int linkCount = 0;
    // The joint whose rows trace the coupler curve: the last dyad's. The slots below it are the
    // linkage's joints, each with a circle; the coupler point has none.
    int couplerSlot = 0;
    // Ground joints, drawn where they stand in row 0 with a ring round their circle: the pivot,
    // and every joint whose x is the same in the first and the last row, as only the ground
    // joints are written into every row.
    std::array<bool, MaxPointSlots> ground{};
    // The curve runs through the solved rows in sweep order and, when it closes, back to row 0.
    int curveRows = 0;
    bool curveCloses = false;

    // The joints with a circle: the slots below the coupler point, and the pivot always.
    int jointSlotCount() const { return couplerSlot > 1 ? couplerSlot : 1; }
    int curvePointCount() const { return curveRows + (curveCloses ? 1 : 0); }
    // The row of the curve's point `index`, 0 to curvePointCount() - 1.
    int curveRow(int index) const { return index < curveRows ? index : 0; }
};

// The figure of the model as it stands: what its dyad table joins, what its rows hold and whether
// its sweep closed the curve (curveClosed, model/motion.h).
LinkageFigure linkageFigure(const LinkageModel& model);

// A box of a figure placed in a square: one scale for both axes, so that the figure keeps its
// shape and every dyad closes on the side it closed on, its larger side `inner` pixels long and
// its near corner `margin` pixels in from the square's. Coordinates run as the square's (y down).
struct SquarePlacement {
    double scale;
    double margin;
    double left;
    double top;

    double x(double value) const { return margin + (value - left) * scale; }
    double y(double value) const { return margin + (value - top) * scale; }
};

// The placement of a box with near corner (left, top) and larger side `span` (y down).
SquarePlacement placeInSquare(double left, double top, double span, double inner, double margin);
