// What the files of the path synthesis share: the search space and its box, feasibility, a
// candidate's sampled path, the random starts, the global search (NLopt), the polish (Ceres), one
// start, and the drawn curve that judges an answer. Only fit/ includes this; fit/path_fit.h is the
// public face. The search runs in units of the points' span, about their bounding box's centre.
#pragma once

#include "fit/path_fit.h"
#include "model/bounding_box.h"
#include "model/pose.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlopt.h>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace fit::detail {

using Clock = std::chrono::steady_clock;

// ---- Search space (search_space.cpp) ----

// The fifteen continuous variables: the thirteen dimensions in the order of DimensionNames, then
// joint 1 in the points' frame.
enum Variable {
    VarA,
    VarBx,
    VarBy,
    VarC,
    VarB,
    VarD,
    VarE,
    VarGx,
    VarGy,
    VarF,
    VarG,
    VarH,
    VarI,
    VarOx,
    VarOy
};
constexpr int LinkageVariables = 15;
constexpr int LengthVariables[] = {VarA, VarC, VarB, VarD, VarE, VarF, VarG, VarH, VarI};
static_assert(VarOx == DimensionCount, "the dimensions come first, in the order of their names");

// The shortest link of an answer on the smallest span the reader accepts is a normal number.
static_assert(MinPointSpan * MinLinkFraction >= std::numeric_limits<double>::min());

// Twice the shortest link an answer may have, so that the answer keeps clear of the limit.
constexpr double MinLink = 2 * MinLinkFraction;
// The box the global search samples, in units of the span: the linkage is of the points' size,
// and joint 1 lies within a span or two of them.
constexpr double MaxLength = 3;
constexpr double MaxCrank = 1;
constexpr double MaxGround = 3;
constexpr double MaxOrigin = 2;

struct Bounds {
    std::vector<double> lower, upper;
};
Bounds linkageBounds();

// The requirements as the search's constraints, in its units. The default constrains nothing.
struct SearchLimits {
    bool transmission = false;  // |cos mu| at joints 3 and 6 at most cosTransmission
    double cosTransmission = 1;
    double maxExtent = std::numeric_limits<double>::infinity();  // joints' bounding-box diagonal
    bool inOrder = false;
    bool rockingAllowed = true;  // a rocker meets a limit position, where mu is 0 or 180
};

// A traced path of many points is searched on at most this many: each the mean of a run of
// neighbouring points along the trace (prescribed timing: the run's middle point, whose angle is
// its own), so that noise averages out of the search while every point judges the answer.
constexpr int MaxSearchPoints = 40;

// The points as the search sees them.
struct Problem {
    // The points searched on (searchPoints), in units of the span of all, about the centre of
    // their bounding box.
    std::vector<TargetPoint> points;
    std::vector<double> relativeTheta;  // prescribed timing, radians after the first point; else empty
    double centreX = 0;
    double centreY = 0;
    double span = 1;
    SearchLimits limits;
    bool traced = false;  // more points than the search takes: points stand for runs of them
    bool prescribed() const { return !relativeTheta.empty(); }
};
Problem problemOf(const TargetPoints& targets, const Requirements& requirements = {});
// At most MaxSearchPoints points standing for a traced path, in order; the points themselves when
// there are no more.
TargetPoints searchPoints(const TargetPoints& targets);

// The dimensions among a candidate's variables, in the search's units.
DimensionSet dimensionsOf(const double* x);

// A candidate in the points' units, with joint 1's place.
struct Answer {
    DimensionSet dimensions{};
    double originX = 0, originY = 0;
};
Answer answerOf(const Problem& problem, const double* x);

// A point's crank angle in a candidate whose variables are x: the first point's angle plus its
// prescribed offset, or (free timing) its own angle after the fifteen variables.
inline double pointAngle(const Problem& problem, const double* x, std::size_t point)
{
    return problem.prescribed() ? x[LinkageVariables] + problem.relativeTheta[point]
                                : x[LinkageVariables + point];
}

// ---- Feasibility (feasibility.cpp) ----

// How far inside its limit positions every dyad must stay: the drawn curve is solved at other
// angles than the search's samples, and a dyad at a hair from its limit would fail there.
constexpr double ClosingMargin = 1e-3;
// Crank angles at which the search samples a candidate's curve (7.5 degrees apart).
constexpr int Samples = 48;
inline double sampleAngle(int sample) { return 2 * std::numbers::pi * sample / Samples; }

enum class Motion { FullTurn, Rocking };

// How far a candidate is from a linkage with no link too short and two rigid triangles: 0 when it
// is one.
double linkViolation(const DimensionSet& d);
// linkViolation plus the closed forms of a full turn: the crank tip's distance from B must stay
// within what links c and b bridge, and (when limited) keep the transmission angle at joint 3.
// Cheap; the sampled checks of joint 5 and of the size are left out.
double closedFormViolation(const DimensionSet& d, const SearchLimits& limits);
// How far a candidate is from a full-turn linkage with no link too short that keeps to the
// limits: 0 when it is one. Fills the coupler point at the Samples angles (when curveX is not
// null) when it is.
double fullTurnViolation(const DimensionSet& d, const StephensonBranches& branches,
                         const SearchLimits& limits, double* curveX = nullptr, double* curveY = nullptr);
// How far a candidate is from the linkages of its motion: 0 when it is one of them. A rocker's
// size is checked along its path (candidatePath), not here.
double violationFor(Motion motion, const DimensionSet& d, const StephensonBranches& branches,
                    const SearchLimits& limits);
// Joint 5's distance from ground joint G in a pose: the dyad 5-6-7 bridges it.
double apexDistanceFromG(const DimensionSet& d, const Pose& pose);

// Adds every joint of a pose to a linkage's extent: the bounding box of its joints over the poses
// added.
inline void addJoints(BoundingBox& extent, const Pose& pose)
{
    for (int slot = 0; slot < JointCount; ++slot)
        extent.add(pose.x[slot], pose.y[slot]);
}

// How far the points' positions along a closed curve of length `length` are from being passed
// in order, one way round: add each point's position in turn. A step back of at most `slack`
// counts as no step (a noisy trace jitters about its path), unless most steps are such steps:
// then the trace runs the other way.
class OrderTally {
public:
    OrderTally(double length, double slack) : length_(length), slack_(slack) { }
    void add(double position);
    // The rounds of the curve beyond one that passing the positions in order takes, the better
    // way round: 0 when in order.
    double roundsBeyondOne() const;
    // That way: +1 with increasing positions, -1 against.
    int direction() const;

private:
    struct Way {
        double travel = 0;
        int jitters = 0;
        void add(double ahead, double length, double slack);
    };
    double step(double from, double to) const;
    const Way& better() const;
    double length_, slack_;
    double previous_ = -1;
    int steps_ = 0;
    Way forward_, backward_;
};
// The slack of OrderTally, as a fraction of the curve's length.
constexpr double OrderSlack = 0.02;

// A point near a place where a curve crosses itself lies as near one pass as the other, and its
// nearest place may be on the pass the order comes to half a round later. Each point's passes:
// along a loop of `places` places, where its squared distance `distance2(point, place)` stops
// falling and is within `reach2`, nearest first, its `nearest` place always among them and first.
std::vector<std::vector<std::size_t>>
passesAlongLoop(std::size_t points, std::size_t places, double reach2,
                const std::vector<std::size_t>& nearest,
                const std::function<double(std::size_t, std::size_t)>& distance2);
// One of each point's passes, chosen so that the steps from point to point along a loop of
// `length` places travel least the way `direction` says, counted as OrderTally counts them.
std::vector<std::size_t> leastTravelPlaces(const std::vector<std::vector<std::size_t>>& passes, double length,
                                           double slack, int direction);

// ---- Sampled path (sampled_path.cpp) ----

// A rocking candidate's path is followed for at most this many samples (the loops of a linkage
// whose two limiting dyads flip in turn take two rounds to close), and must hold at least
// MinPathSamples to count as moving.
constexpr int MaxPathSamples = 8 * Samples;
constexpr int MinPathSamples = Samples / 4;

// The coupler point's path, sampled at the search's crank angles, with the branches each sample
// was solved on; the last sample repeats the first when the path closes.
struct SampledPath {
    int count = 0;
    double x[MaxPathSamples + 1];
    double y[MaxPathSamples + 1];
    double theta[MaxPathSamples + 1];
    StephensonBranches branches[MaxPathSamples + 1];

    void add(double px, double py, double angle, const StephensonBranches& on)
    {
        x[count] = px;
        y[count] = py;
        theta[count] = angle;
        branches[count] = on;
        ++count;
    }
    void close() { add(x[0], y[0], theta[0], branches[0]); }
};

// A candidate's sampled path and how far it is from the linkages its motion allows within the
// limits (0 when it is one of them; the path is filled only then).
double candidatePath(const DimensionSet& d, const StephensonBranches& branches, Motion motion,
                     const SearchLimits& limits, SampledPath& path);

// ---- Run control, shared by every stage ----

// What a start checks while it runs: the deadline and the stop flag. The flag is read with the
// same order everywhere (acquire: whoever set it may have written before).
struct RunControl {
    Clock::time_point deadline{};
    const std::atomic<bool>* stop = nullptr;

    bool stopRequested() const { return stop && stop->load(std::memory_order_acquire); }
    bool over() const { return stopRequested() || Clock::now() >= deadline; }
};

// ---- Random starts (random_starts.cpp) ----

class StartRandom {
public:
    StartRandom(std::uint64_t seed, int start);
    // Uniform in [low, high); high below low draws low.
    double uniform(double low, double high);
    std::int32_t branch() { return (random_() & 1) ? +1 : -1; }

private:
    std::mt19937_64 random_;
};

// A random candidate of the start's motion, scaled and moved over the points. Draws give up on
// the stop flag: a start that was told to stop need not find a good one.
std::vector<double> randomCandidate(StartRandom& random, const Problem& problem, const Bounds& bounds,
                                    const StephensonBranches& branches, Motion motion, SampledPath& path,
                                    const RunControl& control);

// ---- Global search (global_search.cpp): NLopt only ----

// One optimisation's objective with what it needs; counts its evaluations and ends the run when
// the fit is told to stop or runs out of time.
struct Objective {
    const Problem* problem = nullptr;
    StephensonBranches branches{};
    Motion motion = Motion::FullTurn;
    SampledPath path;  // scratch for the sampled objective
    nlopt_opt opt = nullptr;
    long long evaluations = 0;
    RunControl control;
    bool ended = false;  // told to stop or out of time
    // Free timing that must pass the points in order: the way the crank angles of the points run
    // (+1 increasing, -1 decreasing), which the polish keeps; 0 when the order is free.
    int orderDirection = 0;

    // Counts an evaluation; true when the run must end now.
    bool count();
};

// The global stage from x (which it updates): free timing weighs the distance from the whole
// sampled curve, so no angle needs guessing; prescribed timing has only the first point's angle to
// find (x gains it).
void globalSearch(Objective& objective, std::vector<double>& x, const Bounds& bounds, StartRandom& random);

// ---- Polish (polish.cpp): Ceres only ----

// Measured on bench/bench_fit: many short starts find the basin of an answer sooner than a few
// long ones, exact or approximate; an approximate answer's basin is shallow, though, and its
// polish stops short of the minimum, so the closest few answers are polished again for longer
// once the starts are done.
constexpr int PolishIterations = 25;
constexpr int RefineIterations = 200;

// Polishes x (the fifteen variables, then the angles) in place, each point on its own branches;
// x keeps its value when the polish fails to make a usable step. With a farthestScale (a
// distance in the search's units), it weighs the farthest points most instead of the squares.
void polish(Objective& objective, const std::vector<StephensonBranches>& pointBranches,
            std::vector<double>& x, const Bounds& bounds, double farthestScale = 0,
            int iterations = PolishIterations);

// ---- One start (start.cpp) ----

struct StartResult {
    std::vector<double> x;                          // the fifteen variables, then the crank angles
    StephensonBranches branches{};                  // those the linkage assembles on
    std::vector<StephensonBranches> pointBranches;  // those each point is reached on
    double worstPoint = std::numeric_limits<double>::infinity();  // largest point distance, span units
    long long evaluations = 0;
    bool done = false;
    Motion motion = Motion::FullTurn;
    int orderDirection = 0;  // as Objective's
};

// A start from a linkage of the atlas, mapped onto the points: the fifteen variables and the
// branches, all within the search's box.
struct AtlasStart {
    std::vector<double> x;
    StephensonBranches branches{};
};

// The atlas's nearest linkages to the points' shape that keep the requirements, closest first,
// as starts; those outside the search's box are left out. Prescribed timing takes only those
// that run the points' way round, since the crank angles say which way that is.
// `count`: how many of the nearest to take at most (the fit's own number when 0).
std::vector<AtlasStart> atlasStarts(const Problem& problem, const Atlas& atlas,
                                    const Requirements& requirements, int count = 0);

// From the atlas start when one is given (the same for every seed), else from a random one.
StartResult runStart(const Problem& problem, std::uint64_t seed, int start, const RunControl& control,
                     const AtlasStart* atlasStart = nullptr);

// Polishes a finished start's answer again for RefineIterations, keeping it only when it is
// still of its motion within the requirements and closer than before.
void refineStart(const Problem& problem, StartResult& start, const RunControl& control);

// ---- Near-misses (near_miss.cpp) ----

struct RepairedAnswer {
    StartResult start;
    FitAnswer answer;
};

// A start's answer that misses only the transmission angle or the size, and each by a little,
// polished again (from where it is) within requirements tightened past its misses until its
// drawn sweep meets every requirement: that answer, measured against `asked` on every point;
// none when it cannot be brought onto them or the run must end.
std::optional<RepairedAnswer> repairNearMiss(const TargetPoints& targets, const TargetPoints& search,
                                             const Requirements& asked, const StartResult& start,
                                             const FitAnswer& answer, const RunControl& control);

// ---- The run (run.cpp) ----

// When an approximate fit has searched enough: fed the search's measure of each start in the
// order of their numbers (infinite for a start with no answer), it settles once at least
// StartsBeforeSettling have been added, one of them has an answer, and the best is no better than
// the best of the first half of them. Having gone as long again without finding a better answer as it took to find the best,
// more of the same random starts are unlikely to find one; the rule needs no scale of the error,
// and a run that keeps improving keeps going.
class SettleRule {
public:
    static constexpr int StartsBeforeSettling = 48;
    // A start counts as better when it is closer by at least this fraction.
    static constexpr double Improvement = 0.02;

    void add(double worstPoint);
    bool settled() const { return settledAt_ > 0; }
    int settledAt() const { return settledAt_; }  // the starts added when it settled; 0 before
    int added() const { return added_; }

private:
    int added_ = 0;
    double best_ = std::numeric_limits<double>::infinity();
    int lastImprovement_ = -1;
    int settledAt_ = 0;
};

// ---- The drawn curve (drawn_curve.cpp) ----

// A start's linkage as the program will use it, measured on the curve the animation draws.
struct JudgedAnswer {
    Answer answer;
    InputSketch clicks{};
    CurveDistance distance;
};

// The checks an answer must pass as the program will use it: its clicks give back its branches,
// it assembles and sweeps at least 100 rows at the opening step size, and no link is too short.
// Empty when it fails one.
std::optional<JudgedAnswer> judgeAnswer(const Problem& problem, const std::vector<TargetPoint>& points,
                                        const StartResult& start);

// Each point's distance from the drawn curve, and how far the points are from being passed in
// order along its rows taken as a closed loop, in one pass.
struct NearestOnCurve {
    CurveDistance distance;
    double roundsBeyondOne = 0;
};
NearestOnCurve nearestOnCurve(const std::vector<TargetPoint>& points, const DrawnCurve& curve);

// The curve the animation draws for this linkage at JudgingStepPosition, moved by (originX,
// originY).
DrawnCurve judgedCurve(const DimensionSet& dimensions, const InputSketch& sketch, double originX,
                       double originY);

// Whether two starts' answers are one: every variable within DistinctFraction of the span, and
// the same branches.
bool sameAnswer(const StartResult& p, const StartResult& q);

// Answers ranked as a designer reads them: those that meet every requirement first, then the
// closest by the largest distance.
bool ranksBefore(const FitAnswer& p, const FitAnswer& q);

}  // namespace fit::detail
