// The linkage core of quorvel: one Stephenson III six-bar held as an input crank followed by a
// chain of dyads, the sweep that solves every joint over the crank angles, and the assembly of
// the model from thirteen dimensions and eight clicked joints. Standard C++ only.
#pragma once

#include <cstdint>
#include <iterator>

inline constexpr int MaxSteps = 4500;     // rows of solved steps
inline constexpr int MaxPointSlots = 20;  // joint slots per row; 0 to 7 are used
inline constexpr int MaxDyads = 10;       // 1-based table: entries 1 to 9

// The linkage's name, as the title line of a frame and the title of an exported picture show it.
inline constexpr char FrameTitle[] = "Stephenson III Six-bar Linkage";

// Joint slots, the columns of pointX and pointY, in the order the sweep fills them. The figure of
// the input page numbers the same joints 1 to 8 in another order (given beside each slot).
inline constexpr int PivotSlot = 0;         // joint 1, the crank pivot at the origin
inline constexpr int CrankTipSlot = 1;      // joint 2
inline constexpr int GroundBSlot = 2;       // joint 4, ground joint B = (Bx, By)
inline constexpr int RockerBTipSlot = 3;    // joint 3, where coupler c meets rocker b
inline constexpr int TriangleApexSlot = 4;  // joint 5, apex of the rigid triangle 2-3-5
inline constexpr int GroundGSlot = 5;       // joint 7, ground joint G = (Gx, Gy)
inline constexpr int RockerGTipSlot = 6;    // joint 6, where link f meets rocker g
inline constexpr int CouplerPointSlot = 7;  // joint 8, the point that traces the coupler curve

// The figure's joint numbers: JointCount joints, numbered 1 to JointCount.
inline constexpr int JointCount = 8;
// The slot of each joint of the figure, indexed 1 to 8 (entry 0 is never used).
inline constexpr int SlotOfJoint[JointCount + 1] = {
    -1,          PivotSlot,       CrankTipSlot, RockerBTipSlot, GroundBSlot, TriangleApexSlot, RockerGTipSlot,
    GroundGSlot, CouplerPointSlot};

// One dyad locates its target joint from two joints already known in the row being solved.
struct Dyad {
    std::int32_t firstPoint;
    std::int32_t secondPoint;
    std::int32_t targetPoint;
    double firstLength;   // target to the first known joint
    double secondLength;  // target to the second known joint
    // +1 puts the target on the left of the directed line first -> second (y upwards), -1 on the
    // right.
    std::int32_t branch;
};

// Plain data shared by the pages. A value-initialised LinkageModel{} is all zero, as the
// process-wide one starts. About 1.4 MB: keep it static or on the heap, never on the stack.
struct LinkageModel {
    double pointX[MaxSteps][MaxPointSlots];
    double pointY[MaxSteps][MaxPointSlots];

    double crankLength;
    std::int32_t dyadCount;
    Dyad dyads[MaxDyads];  // entry 0 is never used

    // Sweep parameters.
    double stepAngle;  // degrees per attempt
    double degToRad;
    std::int32_t passExponent;

    // Sweep results and bookkeeping.
    std::int32_t stepCount;
    std::int32_t angleIndex;
    std::int32_t direction;
    std::int32_t startAngleIndex;
    std::int32_t startPasses;
    std::int32_t assembled;

    // Animation position.
    std::int32_t currentFrame;
    std::int32_t savedFrame;
    std::int32_t savedStepCount;
    double frameFraction;
    std::int32_t recomputeRequested;
};

// Joint `joint` of the figure (1 to JointCount) at row `step` (0 to MaxSteps - 1).
inline double jointX(const LinkageModel& model, int step, int joint)
{
    return model.pointX[step][SlotOfJoint[joint]];
}
inline double jointY(const LinkageModel& model, int step, int joint)
{
    return model.pointY[step][SlotOfJoint[joint]];
}

// The thirteen dimensions, in the order the input page declares them.
struct DimensionSet {
    double a;
    double Bx;
    double f;
    double g;
    double h;
    double i;
    double By;
    double c;
    double b;
    double d;
    double e;
    double Gx;
    double Gy;
};

// The thirteen dimensions by name, in the order files, the command line and the fit list them.
struct DimensionName {
    const char* name;
    double DimensionSet::*value;
};
inline constexpr DimensionName DimensionNames[] = {
    {"a", &DimensionSet::a}, {"Bx", &DimensionSet::Bx}, {"By", &DimensionSet::By},
    {"c", &DimensionSet::c}, {"b", &DimensionSet::b},   {"d", &DimensionSet::d},
    {"e", &DimensionSet::e}, {"Gx", &DimensionSet::Gx}, {"Gy", &DimensionSet::Gy},
    {"f", &DimensionSet::f}, {"g", &DimensionSet::g},   {"h", &DimensionSet::h},
    {"i", &DimensionSet::i},
};
inline constexpr int DimensionCount = static_cast<int>(std::size(DimensionNames));

// The linkage a fresh input page shows: crank 2, B = (5, 0), G = (7, 2).
inline constexpr DimensionSet DefaultDimensions{.a = 2,
                                                .Bx = 5,
                                                .f = 2,
                                                .g = 3,
                                                .h = 3,
                                                .i = 3,
                                                .By = 0,
                                                .c = 3,
                                                .b = 3,
                                                .d = 3,
                                                .e = 1,
                                                .Gx = 7,
                                                .Gy = 2};

// The joints clicked on the input page, in client pixels (y downwards), indexed 1 to 8.
struct InputSketch {
    std::int32_t clickCount;
    std::int32_t clickX[9];
    std::int32_t clickY[9];
    std::int32_t inputAreaSize;
};

// The thirteen dimensions that eight clicked joints show, in client pixels with y turned upwards.
// Reads joints 1 to 8 whatever clickCount says.
DimensionSet dimensionsFromSketch(const InputSketch& sketch);

// The dimensions an assembled model holds: the crank, the ground joints of row 0 and the lengths
// of the four dyads, read back through the same dyad table that assembleModel writes.
DimensionSet assembledDimensions(const LinkageModel& model);

// Writes the crank, both ground joints into every row and the four dyads of the Stephenson III,
// each branch matching the side that the clicked sketch shows. Touches nothing else.
void assembleModel(LinkageModel& model, const DimensionSet& dimensions, const InputSketch& sketch);

// Fills rows 0 to stepCount - 1 with solved steps, turning back on the other branch at limit
// positions. Starts from the branches the previous sweep left.
void runSweep(LinkageModel& model);

// Solves dyad entry k in row stepCount; false when it cannot close (nothing more is written).
bool solveDyad(LinkageModel& model, int k);

// A sweep also stops once the crank angle index reaches this magnitude. The page's step angles
// never get near it (at most 1081 forward indexes and 4500 stored rows); it bounds the sweep for
// step angles that are zero, negative or tiny, so that the index cannot overflow.
inline constexpr std::int32_t MaxAngleIndex = 1 << 20;
