// The kinematics columns that follow the coupler curve's: the velocity and acceleration of joints
// 1 to 8 and the two transmission angles. One order for the CSV, the JSON rows and the desktop's
// export, so that each reads the same.
#pragma once

#include "model/kinematics.h"
#include "model/linkage.h"

#include <array>
#include <string>

// vx1,vy1,...,vx8,vy8, ax1,ay1,...,ax8,ay8, mu3,mu6.
inline constexpr int KinematicsColumnCount = 4 * JointCount + 2;

// The names of the kinematics columns, in order.
const std::array<std::string, KinematicsColumnCount>& kinematicsColumnNames();

// A row's kinematics values in column order; NaN where the row sits at a limit position.
std::array<double, KinematicsColumnCount> kinematicsValues(const RowKinematics& row);

// The coupler curve's header with the kinematics columns after y8, ending in a newline.
std::string kinematicsCsvHeader();

// The header and one row per solved step: the coupler curve's columns, then the kinematics
// ("nan" at a limit position). `kinematics` is analyseKinematics of the same model.
std::string kinematicsCsv(const LinkageModel& model, const Kinematics& kinematics);
