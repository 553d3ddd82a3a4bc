// The forces of the solved rows. Each moving link gives three equations (two of force, one of
// moment), fifteen in all for the fourteen pin force components and the torque. The system is
// block triangular, solved back from the coupler: the dyad 5-6-7 (links 5-6-8 and g) holds joints
// 5, 6 and 7 alone, its moments about joints 5 and 7 give joint 6's force by a 2 x 2 solve whose
// determinant is that dyad's own (zero only at its limit position); the dyad 2-3-4 (links 2-3-5
// and b) then gives joints 2, 3 and 4 the same way, and the crank joint 1 and the torque. Every
// row gets the same few operations, so the forces cost a fraction of the kinematics they read.
#include "model/forces.h"

#include "model/motion.h"
#include "model/stephenson_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Vec {
    double x, y;
};

Vec operator+(Vec p, Vec q) { return {p.x + q.x, p.y + q.y}; }
Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y}; }
Vec operator*(double s, Vec p) { return {s * p.x, s * p.y}; }
double cross(Vec p, Vec q) { return p.x * q.y - p.y * q.x; }

// A link as the rows see it: its centre of mass is a fixed blend of its joints (each bar puts
// half its mass at either end for the centre), and its angle is that of the line through two of
// its joints, the farthest apart so that rounding weighs least.
struct Body {
    LinkMass mass;
    int slots[3];
    double weights[3];
    int jointCount;
    int angleFrom, angleTo;
    // I / |line|^2, the line's length in metres as the dimensions give it (the rows keep it to
    // rounding), so that no row divides; 0 for a link without inertia or without length.
    double spinFactor;
};

// The spin factor of a link whose angle is that of a side `length` units long.
void setSpinFactor(Body& body, double length, const ForceInputs& inputs)
{
    const double metres = length * inputs.lengthUnit;
    const double square = metres * metres;
    body.spinFactor = body.mass.inertia != 0 && square > 0 ? body.mass.inertia / square : 0;
}

double barMass(double length, const ForceInputs& inputs)
{
    return inputs.density * inputs.lengthUnit * length;
}

// A single bar: m L^2 / 12 about its middle.
LinkMass barLinkMass(double length, const ForceInputs& inputs)
{
    const double m = barMass(length, inputs);
    const double metres = length * inputs.lengthUnit;
    return {m, m * metres * metres / 12};
}

// Three bars round a triangle, sides s0, s1, s2. Each bar about its middle, then the parallel
// axes to the common centre: sum m_b |mid_b - C|^2 is (1 / m) sum over pairs m_b m_c |mid_b -
// mid_c|^2, and the middles of two sides lie half the third side apart. So the link's inertia
// follows from its lengths alone, the same in every row.
LinkMass triangleLinkMass(const double (&side)[3], const ForceInputs& inputs)
{
    double m[3];
    double total = 0;
    double inertia = 0;
    for (int k = 0; k < 3; ++k) {
        m[k] = barMass(side[k], inputs);
        total += m[k];
        const double metres = side[k] * inputs.lengthUnit;
        inertia += m[k] * metres * metres / 12;
    }
    if (total != 0) {
        double pairs = 0;
        for (int k = 0; k < 3; ++k) {
            const double halfThird = side[(k + 2) % 3] * inputs.lengthUnit / 2;
            pairs += m[k] * m[(k + 1) % 3] * halfThird * halfThird;
        }
        inertia += pairs / total;
    }
    return {total, inertia};
}

Body binaryBody(int from, int to, double length, const ForceInputs& inputs)
{
    Body body{barLinkMass(std::abs(length), inputs), {from, to, from}, {0.5, 0.5, 0}, 2, from, to, 0};
    setSpinFactor(body, length, inputs);
    return body;
}

// Joints p, q, r with sides pq, qr and rp.
Body triangleBody(int p, int q, int r, double pq, double qr, double rp, const ForceInputs& inputs)
{
    const double side[3] = {std::abs(pq), std::abs(qr), std::abs(rp)};
    Body body{triangleLinkMass(side, inputs), {p, q, r}, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 3, p, q, 0};
    const double sum = side[0] + side[1] + side[2];
    if (sum > 0) {
        body.weights[0] = (side[0] + side[2]) / (2 * sum);
        body.weights[1] = (side[0] + side[1]) / (2 * sum);
        body.weights[2] = (side[1] + side[2]) / (2 * sum);
    }
    double longest = side[0];
    if (side[1] >= side[0] && side[1] >= side[2]) {
        body.angleFrom = q;
        body.angleTo = r;
        longest = side[1];
    } else if (side[2] >= side[0] && side[2] >= side[1]) {
        body.angleFrom = r;
        body.angleTo = p;
        longest = side[2];
    }
    setSpinFactor(body, longest, inputs);
    return body;
}

bool isStephensonTable(const LinkageModel& model)
{
    if (model.dyadCount != StephensonDyadCount)
        return false;
    for (int k = 0; k < StephensonDyadCount; ++k) {
        const Dyad& dyad = model.dyads[k + 1];
        const DyadLayout& layout = StephensonThree[k];
        if (dyad.firstPoint != layout.firstPoint || dyad.secondPoint != layout.secondPoint
            || dyad.targetPoint != layout.targetPoint)
            return false;
    }
    return true;
}

using Bodies = std::array<Body, MovingLinkCount>;

Bodies bodiesOf(const LinkageModel& model, const ForceInputs& inputs)
{
    const Dyad* dyads = model.dyads;
    Bodies bodies{};
    bodies[int(MovingLink::Crank)] = binaryBody(PivotSlot, CrankTipSlot, model.crankLength, inputs);
    bodies[int(MovingLink::Triangle235)]
        = triangleBody(CrankTipSlot, RockerBTipSlot, TriangleApexSlot, dyads[1].firstLength,
                       dyads[2].secondLength, dyads[2].firstLength, inputs);
    bodies[int(MovingLink::LinkB)] = binaryBody(GroundBSlot, RockerBTipSlot, dyads[1].secondLength, inputs);
    bodies[int(MovingLink::Triangle568)]
        = triangleBody(TriangleApexSlot, RockerGTipSlot, CouplerPointSlot, dyads[3].firstLength,
                       dyads[4].secondLength, dyads[4].firstLength, inputs);
    bodies[int(MovingLink::LinkG)] = binaryBody(GroundGSlot, RockerGTipSlot, dyads[3].secondLength, inputs);
    return bodies;
}

// What the pins and the load must give a link in one row for it to move as it does: the force
// m (a_centre - g) and, about any point P, the moment I alpha + (C - P) x m (a_centre - g).
struct Demand {
    Vec centre;
    Vec force;
    double spin;
    double momentAbout(Vec p) const { return spin + cross(centre - p, force); }
};

// Joint positions (metres) and accelerations (m/s^2) of one row.
struct RowState {
    Vec r[UsedSlots];
    Vec a[UsedSlots];
};

Demand demandOf(const Body& body, const RowState& row, double gravity)
{
    Vec centre{0, 0}, acceleration{0, 0};
    for (int j = 0; j < body.jointCount; ++j) {
        centre = centre + body.weights[j] * row.r[body.slots[j]];
        acceleration = acceleration + body.weights[j] * row.a[body.slots[j]];
    }
    // The angular acceleration of the line through two joints: the part of their relative
    // acceleration across the line (the part along it is the centripetal one), over its length.
    const double spin = body.spinFactor
        * cross(row.r[body.angleTo] - row.r[body.angleFrom], row.a[body.angleTo] - row.a[body.angleFrom]);
    const double m = body.mass.mass;
    return {centre, {m * acceleration.x, m * (acceleration.y + gravity)}, spin};
}

// The force F with u x F = mu and w x F = mw.
Vec solveCrosses(Vec u, Vec w, double mu, double mw)
{
    const double inverse = 1 / cross(u, w);
    return {(mu * w.x - u.x * mw) * inverse, (mu * w.y - u.y * mw) * inverse};
}

RowForces undefinedRow()
{
    RowForces row;
    row.torque = NaN;
    row.fx.fill(NaN);
    row.fy.fill(NaN);
    return row;
}

RowForces rowForces(const Bodies& bodies, const RowState& row, const ForceInputs& inputs)
{
    const auto demand = [&](MovingLink link) { return demandOf(bodies[int(link)], row, inputs.gravity); };
    const Vec* r = row.r;
    const Vec load{inputs.loadX, inputs.loadY};

    // The dyad 5-6-7: link g's moments about joint 7, link 5-6-8's about joint 5.
    const Demand g = demand(MovingLink::LinkG);
    const Demand coupler = demand(MovingLink::Triangle568);
    const Vec r5 = r[TriangleApexSlot], r6 = r[RockerGTipSlot], r7 = r[GroundGSlot], r8 = r[CouplerPointSlot];
    const Vec f6
        = solveCrosses(r6 - r7, r6 - r5, g.momentAbout(r7), cross(r8 - r5, load) - coupler.momentAbout(r5));
    const Vec f7 = g.force - f6;
    const Vec f5 = coupler.force + f6 - load;

    // The dyad 2-3-4: link b's moments about joint 4, link 2-3-5's about joint 2.
    const Demand b = demand(MovingLink::LinkB);
    const Demand triangle = demand(MovingLink::Triangle235);
    const Vec r2 = r[CrankTipSlot], r3 = r[RockerBTipSlot], r4 = r[GroundBSlot];
    const Vec f3
        = solveCrosses(r3 - r4, r3 - r2, b.momentAbout(r4), -cross(r5 - r2, f5) - triangle.momentAbout(r2));
    const Vec f4 = b.force - f3;
    const Vec f2 = triangle.force + f3 + f5;

    // The crank: joint 1 takes the rest of the force, the motor the rest of the moment about it.
    const Demand crank = demand(MovingLink::Crank);
    const Vec r1 = r[PivotSlot];
    const Vec f1 = crank.force + f2;

    RowForces out;
    out.torque = cross(r2 - r1, f2) + crank.momentAbout(r1);
    const Vec joints[ForceJointCount] = {f1, f2, f3, f4, f5, f6, f7};
    for (int k = 0; k < ForceJointCount; ++k) {
        out.fx[static_cast<std::size_t>(k)] = joints[k].x;
        out.fy[static_cast<std::size_t>(k)] = joints[k].y;
    }
    return out;
}

// The row's joints in SI units, or false when its kinematics has no value there (a limit
// position) or a coordinate is not finite.
bool rowState(const LinkageModel& model, int step, const RowKinematics& kinematics, double lengthUnit,
              double omegaSquared, RowState& out)
{
    // v - v is 0 for every finite v and NaN otherwise: one sum tells the whole row, no branch.
    double unfinite = 0;
    const double scale = lengthUnit * omegaSquared;
    for (int slot = 0; slot < UsedSlots; ++slot) {
        const double x = model.pointX[step][slot], y = model.pointY[step][slot];
        const double ax = kinematics.ax[slot], ay = kinematics.ay[slot];
        unfinite += (x - x) + (y - y) + (ax - ax) + (ay - ay);
        out.r[slot] = {x * lengthUnit, y * lengthUnit};
        out.a[slot] = {ax * scale, ay * scale};
    }
    return unfinite == 0;
}

// The largest value seen and the first row that holds it; NaN never counts.
struct Largest {
    RowExtreme extreme{NaN, -1};
    void add(double value, int row)
    {
        if (!std::isnan(value) && (extreme.row < 0 || value > extreme.value))
            extreme = {value, row};
    }
};

ForcesSummary summarise(const std::vector<RowForces>& rows, double omega)
{
    Largest torque, power;
    double squares = 0;
    int counted = 0;
    // Squared force magnitudes decide the largest; the root is taken once, of the winner.
    double largestSquare = -1;
    int largestRow = -1, largestJoint = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const RowForces& row = rows[index];
        const int step = static_cast<int>(index);
        if (std::isnan(row.torque))
            continue;
        torque.add(std::abs(row.torque), step);
        power.add(std::abs(row.torque * omega), step);
        squares += row.torque * row.torque;
        ++counted;
        for (std::size_t k = 0; k < ForceJointCount; ++k) {
            const double square = row.fx[k] * row.fx[k] + row.fy[k] * row.fy[k];
            if (square > largestSquare) {
                largestSquare = square;
                largestRow = step;
                largestJoint = static_cast<int>(k) + 1;
            }
        }
    }
    ForcesSummary summary{};
    summary.torquePeak = torque.extreme;
    summary.torqueRms = counted > 0 ? std::sqrt(squares / counted) : NaN;
    summary.powerPeak = power.extreme;
    summary.jointForcePeak = {NaN, -1};
    summary.jointForcePeakJoint = 0;
    if (largestRow >= 0) {
        const RowForces& row = rows[static_cast<std::size_t>(largestRow)];
        const auto k = static_cast<std::size_t>(largestJoint - 1);
        summary.jointForcePeak = {std::hypot(row.fx[k], row.fy[k]), largestRow};
        summary.jointForcePeakJoint = largestJoint;
    }
    return summary;
}

}  // namespace

double crankRadiansPerSecond(double rpm) { return rpm * (2 * std::numbers::pi / 60); }

std::array<LinkMass, MovingLinkCount> linkMasses(const LinkageModel& model, const ForceInputs& inputs)
{
    const Bodies bodies = bodiesOf(model, inputs);
    std::array<LinkMass, MovingLinkCount> masses{};
    for (int k = 0; k < MovingLinkCount; ++k)
        masses[static_cast<std::size_t>(k)] = bodies[static_cast<std::size_t>(k)].mass;
    return masses;
}

Forces analyseForces(const LinkageModel& model, const Kinematics& kinematics, const ForceInputs& inputs)
{
    Forces out;
    const double omega = crankRadiansPerSecond(inputs.rpm);
    const double omegaSquared = omega * omega;
    const int rowCount = std::min(static_cast<int>(kinematics.rows.size()), solvedSteps(model));
    out.rows.resize(static_cast<std::size_t>(rowCount));
    const bool stephenson = isStephensonTable(model);
    const Bodies bodies = bodiesOf(model, inputs);
    for (int step = 0; step < rowCount; ++step) {
        const auto index = static_cast<std::size_t>(step);
        RowState state;
        if (stephenson
            && rowState(model, step, kinematics.rows[index], inputs.lengthUnit, omegaSquared, state))
            out.rows[index] = rowForces(bodies, state, inputs);
        else
            out.rows[index] = undefinedRow();
    }
    out.summary = summarise(out.rows, omega);
    return out;
}
