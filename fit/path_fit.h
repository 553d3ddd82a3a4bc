// Path synthesis: a Stephenson III whose coupler curve passes through a designer's points. A
// global search over the thirteen dimensions, the place of joint 1 and the four branches by NLopt,
// then a least-squares polish by Ceres; the answer is judged on the curve the animation draws.
#pragma once

#include "fit/requirements.h"
#include "fit/target_points.h"
#include "model/figure.h"
#include "model/kinematics.h"
#include "model/linkage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fit {

class Atlas;  // fit/atlas.h

// The step-size trackbar position whose curve judges a fit: the finest the animation draws.
inline constexpr int JudgingStepPosition = 100;
// The side of the sketch area the fitted linkage's clicks are scaled into (the input page's).
inline constexpr int FitSketchSize = 372;
// No link of an answer is shorter than this fraction of the points' span.
inline constexpr double MinLinkFraction = 1e-3;
// A fit ends early once every point is this close to the curve, in units of the span.
inline constexpr double ConvergedFraction = 1e-9;

// The limits of FitSettings, for whoever asks a user for them; the fit holds a setting outside
// them to the nearest.
inline constexpr double MaxTimeLimit = 86400;  // seconds: a day
inline constexpr int MaxThreads = 64;
inline constexpr int MaxStarts = 100000;

inline constexpr int DefaultAnswers = 5;
inline constexpr int MaxAnswers = 20;

// What a picture draws of an answer, kept from the sweep that measured it so that showing an
// answer never sweeps it again: its figure, and every joint slot of each row its curve runs
// through, moved into the points' frame. A step-JudgingStepPosition sweep holds at most MaxSteps
// rows of 128 bytes each, and a fit keeps few answers.
struct AnswerFigure {
    struct Row {
        std::array<double, JointCount> x{};
        std::array<double, JointCount> y{};
    };
    LinkageFigure figure;
    std::vector<Row> rows;  // figure.curveRows of them
};

// One answer, measured on the sweep the animation draws at JudgingStepPosition.
struct FitAnswer {
    DimensionSet dimensions{};
    InputSketch clicks{};  // clickCount 8, in a FitSketchSize sketch, y down
    double originX = 0;    // joint 1 in the points' frame
    double originY = 0;
    double errorMax = 0;  // each point's distance to the drawn curve
    double errorRms = 0;
    CrankMotion crank = CrankMotion::NotAssembled;
    double crankRangeDeg = 0;
    double transmissionMinDeg = 0;
    double size = 0;
    bool inOrder = false;
    // Rounds of the curve beyond one that passing the points in order takes (roundsBeyondOne); 1
    // when nothing was swept.
    double roundsBeyond = 0;
    std::vector<Miss> misses;  // empty: meets every requirement
    AnswerFigure figure;
    bool meets() const { return misses.empty(); }
};

struct FitProgress {
    double seconds = 0;     // since the fit started
    double timeLimit = 0;   // seconds
    double bestError = -1;  // largest distance of a point from the best curve so far; -1: none yet
    long long evaluations = 0;
};

// The machine's cores, 1 when it does not say: the answer is the same on any count.
int defaultThreads();

struct FitSettings {
    std::uint64_t seed = 1;
    double timeLimit = 10;  // seconds
    int threads = defaultThreads();
    // Independent starts, each a global search and a polish, unless one converges sooner. A
    // start's result depends only on the seed and its number, never on the thread that ran it.
    int maxStarts = 1000;
    // Called on the thread that called fitPoints, after each finished start (never from a worker).
    std::function<void(const FitProgress&)> progress;
    // Set from anywhere to end the fit as soon as the starts under way have finished.
    const std::atomic<bool>* stop = nullptr;
    Requirements requirements;
    // How many distinct answers to give at most (1 to MaxAnswers).
    int answers = DefaultAnswers;
    // The first starts are the atlas's nearest linkages to the points' shape, the rest random;
    // none: random starts only. Not owned; it must outlive the fit.
    const Atlas* atlas = nullptr;
};

// Converged: an answer passes every point; Settled: an approximate fit whose starts have stopped
// finding better answers, so more search is unlikely to improve them.
enum class FitStop { Converged, Settled, Budget, TimeLimit, Stopped };

struct FitResult {
    bool found = false;  // false only when no start gave a linkage that passes the checks
    DimensionSet dimensions{};
    InputSketch clicks{};  // clickCount 8, in a FitSketchSize sketch, y down
    double originX = 0;    // joint 1 in the points' frame
    double originY = 0;
    // Measured on the curve the animation draws at JudgingStepPosition, moved by the origin:
    // each point's distance to it (distanceToCurve).
    double errorMax = 0;
    double errorRms = 0;
    long long evaluations = 0;
    int starts = 0;  // starts whose results were weighed
    double seconds = 0;
    FitStop stopped = FitStop::Budget;
    // The points the fit was run on, that its answers are measured against.
    TargetPoints targets;
    // Distinct answers, those that meet every requirement first, each group by errorMax; the
    // fields above repeat the first. Two answers are distinct when one of their fifteen variables
    // (the thirteen dimensions and joint 1's place) differs by more than DistinctFraction of the
    // span, or their branches differ.
    std::vector<FitAnswer> answers;

    // Makes the fields above repeat `answer`: the one a caller takes.
    void hold(const FitAnswer& answer)
    {
        dimensions = answer.dimensions;
        clicks = answer.clicks;
        originX = answer.originX;
        originY = answer.originY;
        errorMax = answer.errorMax;
        errorRms = answer.errorRms;
    }
};

inline constexpr double DistinctFraction = 0.02;

// Deterministic for a seed: the same points and seed give the same answer bit for bit whatever
// the thread count, unless the time limit or the stop flag cuts the search short.
FitResult fitPoints(const TargetPoints& targets, const FitSettings& settings);

// What judges a fit, for the fit itself and for anyone checking one: distanceToCurve from the
// points to the curve the animation draws for this linkage at JudgingStepPosition, moved by
// (originX, originY), closed where the frame closes it. Infinite when nothing is swept.
CurveDistance distanceToDrawnCurve(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                                   const InputSketch& sketch, double originX, double originY);

// The curve the animation draws for this linkage at JudgingStepPosition, one point a solved row,
// moved by (originX, originY) into the points' frame.
std::vector<TargetPoint> drawnCurve(const DimensionSet& dimensions, const InputSketch& sketch, double originX,
                                    double originY);

// An answer measured against the points and the requirements: its distances, its crank's motion,
// its worst transmission angle, its size, whether it passes the points in order, and what it
// misses.
FitAnswer measureAnswer(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                        const InputSketch& sketch, double originX, double originY,
                        const Requirements& requirements);

// What an answer misses of `requirements`, from what was measured of it: asked again when the
// designer changes the requirements, with no new sweep and no new fit.
std::vector<Miss> missesOf(const FitAnswer& answer, const Requirements& requirements);

// Whether the coupler point passes the points in the order given, one way round within one round
// of the curve (its rows taken as a closed loop): how many rounds beyond one it takes,
// 0 when in order.
double roundsBeyondOne(const std::vector<TargetPoint>& points, const std::vector<TargetPoint>& curve);

std::string stopName(FitStop stop);

}  // namespace fit
