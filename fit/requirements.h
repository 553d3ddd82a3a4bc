// What a designer asks of a fitted linkage besides passing the points, the names its misses go
// by in the answer's JSON and in the fit dialog, and which of them a set of points can be asked.
#pragma once

#include "fit/target_points.h"
#include "model/kinematics.h"

#include <string_view>

namespace fit {

// What a designer asks of an answer besides passing the points. The search keeps to them (they
// are constraints of every start, not a filter afterwards); an answer that still misses one is
// ranked after those that meet them all, and says which it misses and by how much.
enum class CrankRequirement { FullTurn, Any };
enum class OrderRequirement { Given, Any };

struct Requirements {
    // FullTurn: the crank turns round without meeting a limit position, so a motor can drive it.
    CrankRequirement crank = CrankRequirement::FullTurn;
    // The worst transmission angle over the whole motion (the smaller of mu and 180 - mu at joints
    // 3 and 6), degrees: 90 is ideal, 0 locks. By default the program's one threshold for poor.
    double minTransmissionDeg = PoorTransmissionDeg;
    // The diagonal of the bounding box of every joint over the whole motion, ground pivots
    // included, divided by the diagonal of the points' bounding box.
    double maxSize = 5;
    // Given: the coupler point passes the points in the order given, one way round, within one
    // round of its curve.
    OrderRequirement order = OrderRequirement::Given;

    // Whatever linkage passes the points: today's exact fits of rocking linkages among them.
    static Requirements relaxed() { return {CrankRequirement::Any, 0, MaxSizeLimit, OrderRequirement::Any}; }
    static constexpr double MaxTransmissionLimit = 80;  // degrees: no dyad stays nearer 90 throughout
    static constexpr double MinSizeLimit = 1;           // no linkage is smaller than its curve
    static constexpr double MaxSizeLimit = 1e9;
};

// The requirements an answer can miss, each measured in its own unit: Crank, degrees of a turn
// the crank does not reach; Transmission, degrees below the least allowed; Size, spans beyond the
// largest allowed; Order, rounds of the curve beyond one that passing the points in order takes.
enum class Requirement { Crank, Transmission, Size, Order };

// Its name in the answer's JSON and in the dialog's texts: "crank", "transmission", "size",
// "order".
std::string_view requirementName(Requirement requirement);

// A requirement an answer misses and by how much.
struct Miss {
    Requirement kind = Requirement::Crank;
    double by = 0;
};
Miss missOf(Requirement kind, double by);

// Whether the points can be asked to be passed in the order given: not when their prescribed
// crank angles fail crankAnglesInOrder, for those angles fix an order of their own and nothing
// the search does changes it.
bool orderCanBeAsked(const TargetPoints& targets);

// What the points can be asked: `asked`, with OrderRequirement::Any where orderCanBeAsked is
// false. The fit measures its answers against these, and the command line and the dialog show
// them.
Requirements requirementsFor(const TargetPoints& targets, Requirements asked);

}  // namespace fit
