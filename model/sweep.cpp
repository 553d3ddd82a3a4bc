// The dyad-chain sweep: turns the crank step by step, solves the dyads in table order, and turns
// the crank back on the other branch of the failing dyad when a limit position is passed.
#include "model/crank_walk.h"
#include "model/linkage.h"
#include "model/motion.h"
#include "model/pose.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool isJointSlot(int slot) { return slot >= 0 && slot < MaxPointSlots; }

// Where the animation continues after a re-sweep: at the same fraction of the new step count,
// one tick on, as the tick would have moved it. An index that would land at or past the last
// solved step (or a fraction with no meaning, after a sweep that stored nothing) takes the tick's
// own wrap value 1: never 0, which would make every paint sweep again and re-centre the view.
std::int32_t frameAfterResweep(std::int32_t stepCount, double frameFraction)
{
    const double position = stepCount * frameFraction;
    if (position >= 0.0 && position < stepCount) {
        const std::int32_t frame = static_cast<std::int32_t>(position) + FramesPerTick;
        if (frame < stepCount)
            return frame;
    }
    return 1;
}

}  // namespace

bool solveDyad(LinkageModel& model, int k)
{
    const int row = model.stepCount;
    if (k < 1 || k >= MaxDyads || row < 0 || row >= MaxSteps)
        return false;
    const Dyad& dyad = model.dyads[k];
    const int first = dyad.firstPoint;
    const int second = dyad.secondPoint;
    const int target = dyad.targetPoint;
    if (!isJointSlot(first) || !isJointSlot(second) || !isJointSlot(target))
        return false;

    return closeDyad(model.pointX[row][first], model.pointY[row][first], model.pointX[row][second],
                     model.pointY[row][second], dyad.firstLength, dyad.secondLength, dyad.branch,
                     model.pointX[row][target], model.pointY[row][target]);
}

bool closeDyad(double firstX, double firstY, double secondX, double secondY, double firstLength,
               double secondLength, std::int32_t branch, double& targetX, double& targetY)
{
    const double dx = secondX - firstX;
    const double dy = secondY - firstY;
    const double sumOfSquares = dx * dx + dy * dy;
    double dist = std::sqrt(sumOfSquares);
    // Joints less than about 1e-154 apart square to zero, and more than about 1e154 apart to
    // infinity; a linkage typed in such units still has a finite, non-zero distance.
    if ((sumOfSquares == 0.0 && (dx != 0.0 || dy != 0.0))
        || (std::isinf(sumOfSquares) && std::isfinite(dx) && std::isfinite(dy)))
        dist = std::hypot(dx, dy);

    // Strict on both sides: a dyad fully stretched or fully folded is at its limit position and
    // does not close, and coincident known joints (dist 0) fail here before any division.
    // Written so that NaN fails too.
    if (!(firstLength + secondLength > dist && std::abs(firstLength - secondLength) < dist))
        return false;

    double u = (dist * dist + firstLength * firstLength - secondLength * secondLength) / (2 * dist * dist);
    // Just inside a limit position rounding can leave the argument a hair below zero although
    // the test passed; the target then lies on the line through the known joints.
    double offsetSquared = std::pow(firstLength / dist, 2) - u * u;
    if (offsetSquared < 0.0)
        offsetSquared = 0.0;
    double v = std::sqrt(offsetSquared) * branch;

    // Lengths or distances whose squares overflow or vanish (a linkage typed in huge or tiny
    // units) leave u or v without a value although the dyad closes; the same quantities in
    // units of dist stay finite. Only those dyads take this path, so ordinary rows are unchanged.
    if (!std::isfinite(u) || !std::isfinite(v)) {
        const double first = firstLength / dist;
        const double second = secondLength / dist;
        u = 0.5 + (first - second) * ((first + second) / 2);
        const double below = first - u;
        const double above = first + u;
        v = (below > 0.0 && above > 0.0 ? std::sqrt(below) * std::sqrt(above) : 0.0) * branch;
    }

    // target = first + u (second - first) + v (second - first turned 90 degrees counter-clockwise)
    targetX = u * dx - v * dy + firstX;
    targetY = v * dx + u * dy + firstY;
    return true;
}

void runSweep(LinkageModel& model)
{
    // Relative position to keep across a step-size change. With no stored step to measure it
    // against, the fraction is taken as the start.
    if (model.savedFrame > 0)
        model.frameFraction = model.savedStepCount > 0 ? model.savedFrame * 1.0 / model.savedStepCount : 0.0;

    // Only the bookkeeping starts afresh: the branches and the rows stay as the last sweep left
    // them. It lives in locals while the rows are solved and goes back into the model at the end.
    CrankWalk walk;
    std::int32_t assembled = model.assembled;

    const double passLimit = std::pow(2.0, model.passExponent) + 1;
    const int dyadCount = model.dyadCount < MaxDyads ? model.dyadCount : MaxDyads - 1;
    const double stepAngle = model.stepAngle;
    const double degToRad = model.degToRad;
    const double crankLength = model.crankLength;

    // solveDyad's checks, made once: a dyad naming a slot outside the row never closes.
    struct Solver {
        int first, second, target;
        double firstLength, secondLength;
        std::int32_t branch;
        bool usable;
    } solvers[MaxDyads] = {};
    for (int k = 1; k <= dyadCount; ++k) {
        const Dyad& dyad = model.dyads[k];
        const bool usable
            = isJointSlot(dyad.firstPoint) && isJointSlot(dyad.secondPoint) && isJointSlot(dyad.targetPoint);
        solvers[k] = {usable ? dyad.firstPoint : 0,
                      usable ? dyad.secondPoint : 0,
                      usable ? dyad.targetPoint : 0,
                      dyad.firstLength,
                      dyad.secondLength,
                      dyad.branch,
                      usable};
    }
    const auto closes = [&](const Solver& dyad, double* rowX, double* rowY) {
        return dyad.usable
            && closeDyad(rowX[dyad.first], rowY[dyad.first], rowX[dyad.second], rowY[dyad.second],
                         dyad.firstLength, dyad.secondLength, dyad.branch, rowX[dyad.target],
                         rowY[dyad.target]);
    };

    // The walk's bookkeeping after an attempt whose dyad `failed` did not close (0: all closed);
    // false when the sweep ends there.
    const auto account = [&](int failed) {
        assembled = walk.advance(failed == 0 ? nullptr : &solvers[failed].branch) ? 1 : 0;
        return passLimit > walk.startPasses && walk.stepCount < MaxSteps
            && walk.angleIndex * stepAngle < 360.0 && std::abs(walk.angleIndex) < MaxAngleIndex;
    };

    // Each row's dyads form one chain of square roots and divisions, each waiting for the last.
    // While attempts assemble, the next ones are known already (the next rows, a step on each,
    // the same branches), so after an assembled attempt the next Lookahead - 1 are solved
    // alongside, in copies of their rows: the processor works on all the chains at once. A copy
    // goes into the model only when the sweep does reach its attempt; the rest are dropped and
    // nothing of them remains.
    constexpr int Lookahead = 4;
    double aheadX[Lookahead][MaxPointSlots];
    double aheadY[Lookahead][MaxPointSlots];
    bool lastAssembled = true;
    bool another = true;
    while (another) {
        const int row = walk.stepCount;
        const int attempts = lastAssembled ? std::min(Lookahead, MaxSteps - row) : 1;
        // Attempt 0 is solved in its own row; the others in copies of theirs.
        double* rowX[Lookahead] = {model.pointX[row]};
        double* rowY[Lookahead] = {model.pointY[row]};
        for (int j = 1; j < attempts; ++j) {
            std::copy_n(model.pointX[row + j], MaxPointSlots, aheadX[j]);
            std::copy_n(model.pointY[row + j], MaxPointSlots, aheadY[j]);
            rowX[j] = aheadX[j];
            rowY[j] = aheadY[j];
        }

        // Crank tip at the angle of each attempt, counter-clockwise from the x axis.
        for (int j = 0; j < attempts; ++j) {
            const double theta = (walk.angleIndex + j * walk.direction) * stepAngle * degToRad;
            rowX[j][CrankTipSlot] = std::cos(theta) * crankLength;
            rowY[j][CrankTipSlot] = std::sin(theta) * crankLength;
        }

        // Dyads in table order; a failure leaves the targets solved so far in the row, and the
        // attempt's chain ends there.
        int failed[Lookahead] = {};
        for (int k = 1; k <= dyadCount; ++k) {
            for (int j = 0; j < attempts; ++j) {
                if (failed[j] == 0 && !closes(solvers[k], rowX[j], rowY[j]))
                    failed[j] = k;
            }
            if (failed[0] != 0)
                break;
        }

        // The attempts in the sweep's order, as long as each assembles: an attempt after a
        // failure would have other branches or turn the other way.
        another = account(failed[0]);
        lastAssembled = failed[0] == 0;
        for (int j = 1; j < attempts && another && lastAssembled; ++j) {
            std::copy_n(aheadX[j], MaxPointSlots, model.pointX[row + j]);
            std::copy_n(aheadY[j], MaxPointSlots, model.pointY[row + j]);
            another = account(failed[j]);
            lastAssembled = failed[j] == 0;
        }
    }

    for (int k = 1; k <= dyadCount; ++k)
        model.dyads[k].branch = solvers[k].branch;
    model.angleIndex = walk.angleIndex;
    model.startAngleIndex = walk.startAngleIndex;
    model.stepCount = walk.stepCount;
    model.direction = walk.direction;
    model.startPasses = walk.startPasses;
    model.assembled = assembled;

    model.recomputeRequested = 0;
    if (model.savedFrame > 0)
        model.currentFrame = frameAfterResweep(model.stepCount, model.frameFraction);
}
