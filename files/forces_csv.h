// The force columns that follow the kinematics': the motor's torque and joints 1 to 7's forces.
// One order for the CSV, the JSON rows and the desktop's export, so that each reads the same.
#pragma once

#include "model/forces.h"
#include "model/kinematics.h"
#include "model/linkage.h"

#include <array>
#include <string>

// torque, fx1,fy1,...,fx7,fy7.
inline constexpr int ForceColumnCount = 1 + 2 * ForceJointCount;

// The names of the force columns, in order.
const std::array<std::string, ForceColumnCount>& forceColumnNames();

// A row's force values in column order; NaN where the row sits at a limit position.
std::array<double, ForceColumnCount> forceValues(const RowForces& row);

// The header and one row per solved step: the coupler curve's columns, the kinematics', then the
// forces ("nan" at a limit position). `kinematics` and `forces` are of the same model.
std::string forcesCsv(const LinkageModel& model, const Kinematics& kinematics, const Forces& forces);
