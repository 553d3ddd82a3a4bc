// The forces in the command line's JSON: their summary, written into the kinematics' summary
// object, and the inputs they were computed for.
#pragma once

#include "cli/json_number.h"
#include "model/forces.h"
#include "model/kinematics.h"
#include "model/linkage.h"

#include <string>

namespace cli {

// The kinematics' summary object (appendKinematicsSummaryJson), and with forces (not null) inside
// it also "torque_peak_nm" (largest |torque|), "torque_peak_crank_deg", "torque_rms_nm",
// "power_peak_w" (largest |power|), "joint_force_peak_n", "joint_force_peak_joint" and
// "joint_force_peak_crank_deg"; null for what no row has.
void appendMotionSummaryJson(std::string& out, const LinkageModel& model, const KinematicsSummary& kinematics,
                             const ForcesSummary* forces, JsonLayout layout);

// {"density_kg_m": ..., "length_unit_m": ..., "rpm": ..., "gravity_m_s2": ..., "load_n": [fx, fy]}
void appendForceInputsJson(std::string& out, const ForceInputs& inputs);

}  // namespace cli
