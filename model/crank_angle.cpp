// The crank's angle at a stored row; see crank_angle.h.
#include "model/crank_angle.h"

#include <cmath>
#include <numbers>

double crankDegrees(const LinkageModel& model, int step)
{
    const double dx = jointX(model, step, 2) - jointX(model, step, 1);
    const double dy = jointY(model, step, 2) - jointY(model, step, 1);
    return std::atan2(dy, dx) * (180.0 / std::numbers::pi);
}

double sweptCrankDegrees(const LinkageModel& model, int step)
{
    const double direction = crankDegrees(model, step);
    const double swept = model.rowAngleIndex[step] * model.stepAngle;
    const double turns = std::round((swept - direction) / 360.0);
    // A row that needs no whole turn keeps crankDegrees bit for bit (adding 360 * 0 would turn -0
    // into 0); a crank tip or a step angle without a value has no turns to add.
    return std::isfinite(turns) && turns != 0.0 ? direction + 360.0 * turns : direction;
}
