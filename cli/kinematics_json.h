// The kinematics summary as the command line's JSON writes it, in the curve document and on each
// answer line of a batch.
#pragma once

#include "cli/json_number.h"
#include "model/kinematics.h"

#include <string>

namespace cli {

// {"crank": "full turn"|"rocker", "crank_range_deg": ..., "limit_rows": [...], "mu3_min_deg": ...,
// "mu3_max_deg": ..., "mu6_min_deg": ..., "mu6_max_deg": ..., "coupler_speed_max": ...,
// "coupler_acceleration_max": ...}; null for what a linkage that never assembles does not have.
void appendKinematicsSummaryJson(std::string& out, const KinematicsSummary& summary, JsonLayout layout);

}  // namespace cli
