// The rules that move the animation through the solved rows: how a step-size position becomes a
// step angle, what opening the animation resets, what one tick and one step-size release do, and
// when the next frame must sweep first. The animation page, the tools and the headless curve
// all follow these, so that each computes the same rows. Standard C++ only.
#pragma once

#include "model/linkage.h"
#include "model/pose.h"

#include <cstdint>
#include <optional>

// Rows the animation advances per timer tick. The row a re-sweep resumes at is this far past the
// saved fraction of the turn, as if the tick that asked for the re-sweep had already moved it.
inline constexpr std::int32_t FramesPerTick = 3;

// The step-size trackbar position a new animation opens with.
inline constexpr int OpeningStepPosition = 50;

// Degrees per sweep attempt for a step-size trackbar position 0 to 100: 20 / (pos / 10 + 5) - 1,
// from 3 degrees (position 0) down to 1/3 degree (position 100).
double stepAngleFor(int stepPos);

// Degrees to radians, as the sweep turns the crank.
double degreesToRadians();

// What a new animation resets in the model: the step angle of the given trackbar position, the
// degree conversion, and no frame shown or saved yet, so that its first frame sweeps.
void openMotion(LinkageModel& model, int stepPos);

// One tick: FramesPerTick rows on, and back to row 1 at the end of the solved rows (never row 0,
// which would make every frame sweep again).
void advanceFrame(LinkageModel& model);

// A release of the step-size trackbar: the new step angle, and a re-sweep on the next frame that
// resumes at the same fraction of the turn.
void releaseStepSize(LinkageModel& model, int stepPos);

// True when the next frame must sweep first: the animation has not started (row 0) or the step
// size changed.
bool sweepDue(const LinkageModel& model);

// The solved rows of the model: stepCount held to 0 to MaxSteps.
int solvedSteps(const LinkageModel& model);

// The step a frame of the model shows: currentFrame, or the last solved step when it lies past
// the solved steps; -1 when nothing is solved.
int shownStep(const LinkageModel& model);

// True when the coupler curve closes back to step 0: the crank turned a full circle from angle 0,
// or the first solvable angle was not angle 0. An oscillating crank that started at angle 0 leaves
// it open.
bool curveClosed(const LinkageModel& model);

// What a new animation page computes for these dimensions and this sketch at step-size trackbar
// position stepPosition: assembly, the opening reset and the first sweep. The model is ~1.4 MB:
// keep it on the heap.
void sweepLinkage(LinkageModel& model, const DimensionSet& dimensions, const InputSketch& sketch,
                  int stepPosition = OpeningStepPosition);

// As sweepLinkage, on branches chosen before any sketch shows them (a fitted linkage's, whose
// clicks come from its first row).
void sweepLinkageOnBranches(LinkageModel& model, const DimensionSet& dimensions,
                            const StephensonBranches& branches, int stepPosition = OpeningStepPosition);

// What a view that follows the sweep keeps to know new rows from those it drew: the model's
// sweepCount when it last looked (rows change only by a sweep, and each sweep counts itself).
class SweepWatch {
public:
    // True the first time and whenever a sweep ran since the last call; it then takes the count.
    bool changed(const LinkageModel& model)
    {
        if (seen_ && *seen_ == model.sweepCount)
            return false;
        seen_ = model.sweepCount;
        return true;
    }

private:
    std::optional<std::uint32_t> seen_;
};
