// The animation's movement through the solved rows; see motion.h.
#include "model/motion.h"

#include <algorithm>
#include <cmath>

// The 10.0 keeps the division fractional: position 55 gives 20 / 10.5 - 1, about 0.905 degrees,
// while position 50 gives exactly 1.
double stepAngleFor(int stepPos) { return 20 / (stepPos / 10.0 + 5) - 1; }

// atan(1) is pi/4, the radians in 45 degrees.
double degreesToRadians() { return std::atan(1.0) / 45; }

void openMotion(LinkageModel& model, int stepPos)
{
    model.stepAngle = stepAngleFor(stepPos);
    model.degToRad = degreesToRadians();
    model.currentFrame = 0;
    // With 0 here runSweep skips its resume step and leaves currentFrame at 0.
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
    // Both must be taken before the next runSweep replaces stepCount, as it resumes at their
    // ratio: frame 90 of 360 becomes 180 + 3 = 183 of 720.
    model.savedFrame = model.currentFrame;
    model.savedStepCount = model.stepCount;
}

bool sweepDue(const LinkageModel& model) { return model.currentFrame == 0 || model.recomputeRequested == 1; }

int solvedSteps(const LinkageModel& model) { return std::clamp(model.stepCount, 0, MaxSteps); }

int shownStep(const LinkageModel& model)
{
    const int steps = solvedSteps(model);
    const int row = model.currentFrame;
    // With one solved row, the wrap value 1 of advanceFrame falls back to row 0 here.
    return row >= 0 && row < steps ? row : steps - 1;
}

bool curveClosed(const LinkageModel& model) { return model.startAngleIndex > 0 || model.startPasses == 1; }

void sweepLinkage(LinkageModel& model, const DimensionSet& dimensions, const InputSketch& sketch,
                  int stepPosition)
{
    assembleModel(model, dimensions, sketch);
    // Must precede runSweep, which reads stepAngle and degToRad from the model.
    openMotion(model, stepPosition);
    runSweep(model);
}

void sweepLinkage(LinkageModel& model, const DimensionSet& dimensions, const StephensonBranches& branches,
                  int stepPosition)
{
    assembleModel(model, dimensions, InputSketch{});
    // Dyads count from 1 and branches from 0; this overwrites the branches set from the empty
    // sketch.
    for (std::size_t k = 0; k < branches.size(); ++k)
        model.dyads[k + 1].branch = branches[k];
    openMotion(model, stepPosition);
    runSweep(model);
}
