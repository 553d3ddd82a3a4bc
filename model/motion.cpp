// The animation's movement through the solved rows; see motion.h.
#include "model/motion.h"

#include <cmath>

double stepAngleFor(int stepPos) { return 20 / (stepPos / 10.0 + 5) - 1; }

double degreesToRadians() { return std::atan(1.0) / 45; }

void openMotion(LinkageModel& model, int stepPos)
{
    model.stepAngle = stepAngleFor(stepPos);
    model.degToRad = degreesToRadians();
    model.currentFrame = 0;
    model.savedFrame = 0;
    model.recomputeRequested = 0;
}

void advanceFrame(LinkageModel& model)
{
    model.currentFrame += FramesPerTick;
    if (model.currentFrame >= model.stepCount)
        model.currentFrame = 1;
}

void releaseStepSize(LinkageModel& model, int stepPos)
{
    model.stepAngle = stepAngleFor(stepPos);
    model.recomputeRequested = 1;
    model.savedFrame = model.currentFrame;
    model.savedStepCount = model.stepCount;
}

bool sweepDue(const LinkageModel& model) { return model.currentFrame == 0 || model.recomputeRequested == 1; }
