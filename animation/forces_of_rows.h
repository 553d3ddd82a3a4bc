// The forces of the page's rows as the Forces window and the page's force arrows read them: each
// keeps its own, computed again only when a sweep or the inputs changed them.
#pragma once

#include "model/forces.h"
#include "model/kinematics.h"
#include "model/motion.h"

#include <cmath>
#include <cstddef>

class ForcesOfRows {
public:
    // True when it computed them again.
    bool update(const LinkageModel& model, const ForceInputs& inputs)
    {
        const bool swept = sweep_.changed(model);
        if (!swept && inputs_ == inputs)
            return false;
        if (swept)
            kinematics_ = analyseKinematics(model);
        inputs_ = inputs;
        forces_ = analyseForces(model, kinematics_, inputs);
        return true;
    }
    const Kinematics& kinematics() const { return kinematics_; }
    const Forces& forces() const { return forces_; }

private:
    SweepWatch sweep_;
    ForceInputs inputs_{};
    Kinematics kinematics_;
    Forces forces_;
};

// The size of joint `joint`'s force (1 to ForceJointCount) in a row; NaN at a limit position.
inline double jointForce(const RowForces& row, int joint)
{
    const auto k = static_cast<std::size_t>(joint - 1);
    return std::hypot(row.fx[k], row.fy[k]);
}
