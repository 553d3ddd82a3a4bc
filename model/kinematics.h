// How the linkage moves along its solved rows: the velocity and acceleration of every joint with
// respect to the crank angle, the two transmission angles, and a summary of the whole sweep.
// Derived analytically from each dyad's closure, so no row depends on its neighbours' spacing.
// Standard C++ only.
#pragma once

#include "model/linkage.h"

#include <string_view>
#include <vector>

// Slots 0 to 7 hold the Stephenson III's joints; kinematics covers exactly those.
inline constexpr int UsedSlots = 8;

// One solved row. Velocities are dP/dtheta and accelerations d2P/dtheta2, theta the crank angle
// counter-clockwise in radians (a crank turning at 1 rad/s, steadily). Indexed by joint slot, as
// pointX and pointY. A joint whose dyad sits exactly at a limit position, and every joint solved
// from it, has NaN derivatives: there the derivative has no finite value.
// The row's crank angle is crankDegrees or sweptCrankDegrees (model/crank_angle.h), taken by the
// reader that shows it: an atan2 per row would add a fifth to the cost of the whole analysis.
struct RowKinematics {
    double vx[UsedSlots];
    double vy[UsedSlots];
    double ax[UsedSlots];
    double ay[UsedSlots];
    // Transmission angles in degrees, 0 to 180: mu3 at joint 3 between links c (to joint 2) and b
    // (to joint 4), mu6 at joint 6 between links f (to joint 5) and g (to joint 7).
    double mu3Deg;
    double mu6Deg;
};

// A smallest or largest value over the rows and the first row that holds it; row -1 and NaN
// when no row has a value.
struct RowExtreme {
    double value;
    int row;
};

// Below this transmission angle (the smaller of mu and 180 - mu at joints 3 and 6, degrees) a
// joint transmits force poorly. One threshold for the whole program: the fit asks at least this of
// its answers by default, and the Kinematics window shades the angles beyond it as poor, so that
// an answer the fit calls good never shows as poor. 30 rather than the 40 often quoted for fast
// machines: these linkages trace paths at hand or motor speed, where 30 is the usual working
// limit, and 40 would shut the fit out of much of what meets a traced path; a designer who needs
// more asks the fit for it.
inline constexpr double PoorTransmissionDeg = 30;

// How the crank moved in the sweep: round without meeting a limit position, or to and fro
// between limit positions (or over less than a turn). NotAssembled: the sweep stored no row.
enum class CrankMotion { NotAssembled, FullTurn, Rocker };

struct KinematicsSummary {
    CrankMotion crank;
    // 360 for a full turn; otherwise the span of crank angles the sweep covered, in degrees.
    double crankRangeDeg;
    // The first row on the other branch after each limit position the sweep passed (the rows on
    // either side of a limit share one crank angle), as the sweep recorded them.
    std::vector<int> limitRows;
    RowExtreme mu3Min, mu3Max, mu6Min, mu6Max;
    // |v| and |a| of the coupler point (joint 8); rows at a limit position are left out.
    RowExtreme couplerSpeedMax;
    RowExtreme couplerAccelerationMax;
};

struct Kinematics {
    std::vector<RowKinematics> rows;  // one per solved row, 0 to stepCount - 1
    KinematicsSummary summary;
};

// Kinematics of every row a sweep stored (solvedSteps of them), each on the branches its own
// coordinates show. Reads the crank, the dyad table, the rows and what the sweep recorded of
// them; writes nothing.
Kinematics analyseKinematics(const LinkageModel& model);

// How the crank moved in the model's last sweep, as analyseKinematics's summary has it, without
// the rows' kinematics: cheap enough to ask after every move of a drag.
CrankMotion crankMotion(const LinkageModel& model);

// "full turn" or "rocker", as the summary names the crank's motion; empty for NotAssembled.
std::string_view crankMotionName(CrankMotion motion);
