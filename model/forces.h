// The forces that drive the six-bar along its solved rows: the motor's torque on the crank and the
// force in every pin joint, from the rows' exact velocities and accelerations (model/kinematics.h),
// the links' own mass, gravity and a load at the coupler point. Standard C++ only.
//
// The links and the joints between them (ground holds joints 1, 4 and 7):
//
//                     8   load (FX, FY) at joint 8, fixed in direction
//                    / |      ternary link 5-6-8: sides f (5-6), i (6-8), h (5-8)
//            3------5--6      link g: 6-7
//           / |    /    |
//         b/  c|  /d    |g    ternary link 2-3-5: sides c (2-3), e (3-5), d (2-5)
//         /    | /      |     link b: 3-4
//        4      2       7     crank a: 1-2, driven about joint 1
//              /
//             1   torque: the motor's on the crank, counter-clockwise positive
//
// Joint k's force (fx[k - 1], fy[k - 1]) acts on the link named second, from the one named first:
//   1 ground on crank         2 crank on 2-3-5          3 2-3-5 on b        4 ground on b
//   5 2-3-5 on 5-6-8          6 5-6-8 on g              7 ground on g
// The link named first feels the opposite force. x to the right, y upwards, gravity along -y.
#pragma once

#include "model/kinematics.h"

#include <array>
#include <vector>

// What the forces are computed for. Lengths of the linkage are in its own unit; everything else
// is SI.
struct ForceInputs {
    double density = 1;         // kg per metre of every bar
    double lengthUnit = 0.001;  // metres per unit of the linkage: clicked pixels read as millimetres
    double rpm = 60;            // the crank's steady speed, counter-clockwise; 0: static, no inertia
    double gravity = 9.81;      // m/s^2 along -y; 0: none
    double loadX = 0;           // newtons at joint 8
    double loadY = 0;

    bool operator==(const ForceInputs&) const = default;
};

// Joints 1 to 7 carry a pin force; joint 8 carries only the load.
inline constexpr int ForceJointCount = 7;

// One row's forces in newtons and newton-metres. Every field is NaN in a row whose kinematics is
// undefined (a limit position), where the forces have no finite value either.
struct RowForces {
    double torque;
    std::array<double, ForceJointCount> fx;  // joint k at index k - 1
    std::array<double, ForceJointCount> fy;
};

struct ForcesSummary {
    RowExtreme torquePeak;      // largest |torque|, N m
    double torqueRms;           // over the rows that have a value; NaN when none has
    RowExtreme powerPeak;       // largest |torque x crank speed|, W
    RowExtreme jointForcePeak;  // largest |force| of any joint 1 to 7, N
    int jointForcePeakJoint;    // its joint, 1 to 7; 0 when no row has a value
};

struct Forces {
    std::vector<RowForces> rows;  // one per row of the kinematics
    ForcesSummary summary;
};

// The moving links, in the order the forces are solved back from the coupler.
enum class MovingLink { Crank, Triangle235, LinkB, Triangle568, LinkG };
inline constexpr int MovingLinkCount = 5;

// A link's mass (kg) and its moment of inertia about its centre of mass (kg m^2), from its bars.
struct LinkMass {
    double mass;
    double inertia;
};

// The links' masses as the forces use them, indexed by MovingLink; from the lengths the model's
// crank and dyad table hold.
std::array<LinkMass, MovingLinkCount> linkMasses(const LinkageModel& model, const ForceInputs& inputs);

// The forces of every row of the kinematics (analyseKinematics of the same model). A model whose
// dyad table is not the Stephenson III's gets rows of NaN. Reads the model; writes nothing.
Forces analyseForces(const LinkageModel& model, const Kinematics& kinematics, const ForceInputs& inputs);

// The crank's speed in radians per second for a speed in revolutions per minute.
double crankRadiansPerSecond(double rpm);
