// Velocities, accelerations and transmission angles of the solved rows. Each dyad's two closure
// equations |T - F| = L1 and |T - S| = L2, differentiated once and twice with respect to the crank
// angle, are two 2 x 2 linear systems with the same matrix; a rigid triangle (dyads 2 and 4) is a
// dyad whose known joints keep their distance, so its apex follows from the same solve.
#include "model/kinematics.h"

#include "model/motion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Vec {
    double x, y;
};

Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y}; }
double dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y; }
double cross(Vec p, Vec q) { return p.x * q.y - p.y * q.x; }

// Position, velocity and acceleration of one joint in one row.
struct JointMotion {
    Vec p, v, a;
};

bool isUsedSlot(int slot) { return slot >= 0 && slot < UsedSlots; }

// The crank tip turns on a circle round joint 1 at the origin: dP/dtheta is P turned a quarter
// turn counter-clockwise, d2P/dtheta2 is -P (from 0, so that a zero is written "0", not "-0").
JointMotion crankTipMotion(Vec tip) { return {tip, {0.0 - tip.y, tip.x}, {0.0 - tip.x, 0.0 - tip.y}}; }

// Within rounding of the stored coordinates the target lies on the line through its known joints:
// the dyad is at a limit position and its derivatives have no finite value. The tolerance follows
// the rounding of the differences (a few ulps of the largest coordinate), so a linkage far from
// the origin is judged as one near it.
bool atLimitPosition(Vec first, Vec second, Vec target, double det)
{
    const double largest = std::max({std::abs(first.x), std::abs(first.y), std::abs(second.x),
                                     std::abs(second.y), std::abs(target.x), std::abs(target.y)});
    const Vec toFirst = target - first;
    const Vec toSecond = target - second;
    const double first2 = dot(toFirst, toFirst);
    const double second2 = dot(toSecond, toSecond);
    const double tolerance = 16 * DBL_EPSILON * largest;
    // Most rows are far from a limit: there |det| clears the bound without its square roots, since
    // reach <= sqrt(2 (first2 + second2)), with room to spare (a factor of 2) for the rounding of
    // either side. Only a row that does not clear it is judged by the bound itself.
    if (det * det > 8 * (tolerance * tolerance) * (first2 + second2))
        return false;
    const double reach = std::sqrt(first2) + std::sqrt(second2);
    return !(std::abs(det) > tolerance * reach);
}

// The target of a dyad from the motion of its two known joints and its own position in the row:
//   (T - F) . (T' - F') = 0                      (T - S) . (T' - S') = 0
//   (T - F) . (T'' - F'') + |T' - F'|^2 = 0      (T - S) . (T'' - S'') + |T' - S'|^2 = 0
// The position carries the row's branch, so nothing else needs to know it.
JointMotion dyadTargetMotion(const JointMotion& first, const JointMotion& second, Vec target)
{
    const Vec toFirst = target - first.p;
    const Vec toSecond = target - second.p;
    const double det = cross(toFirst, toSecond);
    if (atLimitPosition(first.p, second.p, target, det))
        return {target, {NaN, NaN}, {NaN, NaN}};

    auto solve = [&](double along1, double along2) {
        return Vec{(along1 * toSecond.y - along2 * toFirst.y) / det,
                   (toFirst.x * along2 - toSecond.x * along1) / det};
    };
    const Vec v = solve(dot(toFirst, first.v), dot(toSecond, second.v));
    const Vec relative1 = v - first.v;
    const Vec relative2 = v - second.v;
    const Vec a = solve(dot(toFirst, first.a) - dot(relative1, relative1),
                        dot(toSecond, second.a) - dot(relative2, relative2));
    return {target, v, a};
}

// The angle at `vertex` between the links to p and q, in degrees 0 to 180. atan2 of the cross
// and dot products keeps its precision near 0 and 180, where acos of a cosine would not.
double angleAtDegrees(Vec vertex, Vec p, Vec q)
{
    const Vec u = p - vertex;
    const Vec w = q - vertex;
    return std::atan2(std::abs(cross(u, w)), dot(u, w)) * (180.0 / std::numbers::pi);
}

// Rows solved together: each row's dyads form one chain of divisions, each waiting for the last,
// and rows do not depend on each other, so the dyads of a few rows are taken in turn and the
// processor works on their chains at once. Every row gets the very same operations as alone.
constexpr int RowsTogether = 4;

// The kinematics of rows first to first + count - 1 (count at most RowsTogether) into out.
void rowsKinematics(const LinkageModel& model, int first, int count, int dyadCount, RowKinematics* out)
{
    JointMotion joints[RowsTogether][UsedSlots];
    for (int j = 0; j < count; ++j) {
        for (int slot = 0; slot < UsedSlots; ++slot)
            joints[j][slot]
                = {{model.pointX[first + j][slot], model.pointY[first + j][slot]}, {0, 0}, {0, 0}};
        joints[j][CrankTipSlot] = crankTipMotion(joints[j][CrankTipSlot].p);
    }
    for (int k = 1; k <= dyadCount; ++k) {
        const Dyad& dyad = model.dyads[k];
        if (!isUsedSlot(dyad.firstPoint) || !isUsedSlot(dyad.secondPoint) || !isUsedSlot(dyad.targetPoint))
            continue;
        for (int j = 0; j < count; ++j)
            joints[j][dyad.targetPoint] = dyadTargetMotion(
                joints[j][dyad.firstPoint], joints[j][dyad.secondPoint], joints[j][dyad.targetPoint].p);
    }

    for (int j = 0; j < count; ++j) {
        RowKinematics& row = out[j];
        for (int slot = 0; slot < UsedSlots; ++slot) {
            row.vx[slot] = joints[j][slot].v.x;
            row.vy[slot] = joints[j][slot].v.y;
            row.ax[slot] = joints[j][slot].a.x;
            row.ay[slot] = joints[j][slot].a.y;
        }
        row.mu3Deg = angleAtDegrees(joints[j][RockerBTipSlot].p, joints[j][CrankTipSlot].p,
                                    joints[j][GroundBSlot].p);
        row.mu6Deg = angleAtDegrees(joints[j][RockerGTipSlot].p, joints[j][TriangleApexSlot].p,
                                    joints[j][GroundGSlot].p);
    }
}

// Keeps the smallest or largest value seen and the first row that held it; NaN never counts.
struct Extremes {
    RowExtreme min{NaN, -1};
    RowExtreme max{NaN, -1};
    void add(double value, int row)
    {
        if (std::isnan(value))
            return;
        if (min.row < 0 || value < min.value)
            min = {value, row};
        if (max.row < 0 || value > max.value)
            max = {value, row};
    }
};

// The largest magnitude of a vector over the rows and the first row that holds it, as Extremes
// would find it from std::hypot of every row, but with std::hypot (the costly part) taken only
// where it can matter: in rows whose squared length comes within a margin of the largest square
// (the margin covers the rounding of both), and in rows whose square has no value. Where squares
// overflow or fade into subnormals the margin proves nothing, and every row is taken.
template <class Components>
RowExtreme largestMagnitude(const std::vector<RowKinematics>& rows, Components components)
{
    double largestSquare = -1;
    for (const RowKinematics& row : rows) {
        const auto [x, y] = components(row);
        largestSquare = std::max(largestSquare, x * x + y * y);  // a NaN square never counts
    }
    const bool marginHolds = largestSquare >= 1e-280 && largestSquare <= DBL_MAX;
    const double candidate = marginHolds ? largestSquare * (1 - 1e-12) : -1;
    Extremes extremes;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto [x, y] = components(rows[row]);
        const double square = x * x + y * y;
        if (!(square < candidate))
            extremes.add(std::hypot(x, y), static_cast<int>(row));
    }
    return extremes.max;
}

// The crank's motion as the sweep recorded it row by row: the rows past a limit position and the
// span of angle indexes the rows cover.
void addCrankMotion(const LinkageModel& model, int rowCount, KinematicsSummary& summary)
{
    if (rowCount == 0) {
        summary.crank = CrankMotion::NotAssembled;
        summary.crankRangeDeg = 0;
        return;
    }
    std::int32_t lowest = model.rowAngleIndex[0], highest = lowest;
    for (int row = 0; row < rowCount; ++row) {
        if (model.rowPastLimit[row] != 0)
            summary.limitRows.push_back(row);
        lowest = std::min(lowest, model.rowAngleIndex[row]);
        highest = std::max(highest, model.rowAngleIndex[row]);
    }
    const double step = std::abs(model.stepAngle);
    // In 64 bits: the recorded indexes of a model not swept by this program may lie far apart.
    const double span = static_cast<double>(std::int64_t{highest} - lowest) * step;
    // Without a limit the sweep ends by its angle rule; it turned fully when the covered angles
    // and the step after the last reach round (a start after a failed search does not).
    if (summary.limitRows.empty() && span + step >= 360.0 - 1e-9) {
        summary.crank = CrankMotion::FullTurn;
        summary.crankRangeDeg = 360;
    } else {
        summary.crank = CrankMotion::Rocker;
        summary.crankRangeDeg = span;
    }
}

}  // namespace

Kinematics analyseKinematics(const LinkageModel& model)
{
    Kinematics out;
    const int rowCount = solvedSteps(model);
    const int dyadCount = std::clamp(model.dyadCount, 0, MaxDyads - 1);
    out.rows.reserve(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; row += RowsTogether) {
        RowKinematics together[RowsTogether];
        const int count = std::min(RowsTogether, rowCount - row);
        rowsKinematics(model, row, count, dyadCount, together);
        out.rows.insert(out.rows.end(), together, together + count);
    }
    Extremes mu3, mu6;
    for (int row = 0; row < rowCount; ++row) {
        const RowKinematics& kinematics = out.rows[static_cast<std::size_t>(row)];
        mu3.add(kinematics.mu3Deg, row);
        mu6.add(kinematics.mu6Deg, row);
    }
    KinematicsSummary& summary = out.summary;
    addCrankMotion(model, rowCount, summary);
    summary.mu3Min = mu3.min;
    summary.mu3Max = mu3.max;
    summary.mu6Min = mu6.min;
    summary.mu6Max = mu6.max;
    summary.couplerSpeedMax = largestMagnitude(out.rows, [](const RowKinematics& row) {
        return std::pair{row.vx[CouplerPointSlot], row.vy[CouplerPointSlot]};
    });
    summary.couplerAccelerationMax = largestMagnitude(out.rows, [](const RowKinematics& row) {
        return std::pair{row.ax[CouplerPointSlot], row.ay[CouplerPointSlot]};
    });
    return out;
}

CrankMotion crankMotion(const LinkageModel& model)
{
    KinematicsSummary summary{};
    addCrankMotion(model, solvedSteps(model), summary);
    return summary.crank;
}

std::string_view crankMotionName(CrankMotion motion)
{
    switch (motion) {
    case CrankMotion::FullTurn: return "full turn";
    case CrankMotion::Rocker: return "rocker";
    case CrankMotion::NotAssembled: break;
    }
    return {};
}
