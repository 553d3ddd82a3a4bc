// Forces of the solved rows, checked by physics the solver does not use: virtual work against the
// kinematics' own coupler velocity, the power balance of the whole linkage, each link's own
// equations of motion with masses built here from the bars of the row, mirror symmetry, and rows
// at a limit position.
#include "model/forces.h"

#include "model/motion.h"

#include "linkage_fixtures.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct Vec {
    double x, y;
};
Vec operator+(Vec p, Vec q) { return {p.x + q.x, p.y + q.y}; }
Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y}; }
Vec operator*(double s, Vec p) { return {s * p.x, s * p.y}; }
double dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y; }
double cross(Vec p, Vec q) { return p.x * q.y - p.y * q.x; }

struct SweptLinkage {
    const char* name;
    DimensionSet dimensions;
    StephensonBranches branches;
};

// Full turns and rockers on several branches, none of them symmetric.
const SweptLinkage Linkages[] = {
    {"full turn", fullTurn, {1, 1, 1, 1}},
    {"full turn, other branches", fullTurn, {-1, 1, -1, -1}},
    {"defaults", defaults, {1, 1, 1, 1}},
    {"defaults turned", defaultsTurned, {1, -1, 1, 1}},
    {"full turn, a hundred times larger",
     {100, 400, 400, 400, 300, 300, 0, 400, 300, 200, 300, 600, 200},
     {1, -1, 1, 1}},
};

std::unique_ptr<LinkageModel> swept(const DimensionSet& dimensions, const StephensonBranches& branches)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkageOnBranches(*model, dimensions, branches);
    return model;
}

// A link as bars between joint slots; the pins act on it with sign +1 (the link is named second
// of the joint's pair) or -1.
struct Pin {
    int joint;  // 1 to 7
    int slot;
    int sign;
};
struct TestLink {
    const char* name;
    std::vector<std::array<int, 2>> bars;
    std::vector<Pin> pins;
    bool driven;  // the motor's torque acts on it
    bool loaded;  // the load acts on it, at joint 8
};

const TestLink Links[] = {
    {"crank", {{PivotSlot, CrankTipSlot}}, {{1, PivotSlot, 1}, {2, CrankTipSlot, -1}}, true, false},
    {"2-3-5",
     {{CrankTipSlot, RockerBTipSlot}, {RockerBTipSlot, TriangleApexSlot}, {CrankTipSlot, TriangleApexSlot}},
     {{2, CrankTipSlot, 1}, {3, RockerBTipSlot, -1}, {5, TriangleApexSlot, -1}},
     false,
     false},
    {"b", {{RockerBTipSlot, GroundBSlot}}, {{3, RockerBTipSlot, 1}, {4, GroundBSlot, 1}}, false, false},
    {"5-6-8",
     {{TriangleApexSlot, RockerGTipSlot},
      {RockerGTipSlot, CouplerPointSlot},
      {TriangleApexSlot, CouplerPointSlot}},
     {{5, TriangleApexSlot, 1}, {6, RockerGTipSlot, -1}},
     false,
     true},
    {"g", {{RockerGTipSlot, GroundGSlot}}, {{6, RockerGTipSlot, 1}, {7, GroundGSlot, 1}}, false, false},
};

// One link's motion in one row in SI units, its mass properties built from the row's own joint
// positions: each bar m L^2 / 12 about its middle, then parallel axes to the link's centre.
struct LinkMotion {
    double mass, inertia;
    Vec centre, velocity, acceleration;
    double spin, spinRate;  // angular velocity and acceleration
};

LinkMotion linkMotion(const LinkageModel& model, const RowKinematics& k, int row, const TestLink& link,
                      const ForceInputs& in)
{
    const double w = crankRadiansPerSecond(in.rpm);
    auto r = [&](int s) { return in.lengthUnit * Vec{model.pointX[row][s], model.pointY[row][s]}; };
    auto v = [&](int s) { return (in.lengthUnit * w) * Vec{k.vx[s], k.vy[s]}; };
    auto a = [&](int s) { return (in.lengthUnit * w * w) * Vec{k.ax[s], k.ay[s]}; };
    LinkMotion out{};
    for (const auto& bar : link.bars) {
        const Vec d = r(bar[1]) - r(bar[0]);
        const double m = in.density * std::hypot(d.x, d.y);
        out.mass += m;
        out.centre = out.centre + (m / 2) * (r(bar[0]) + r(bar[1]));
        out.velocity = out.velocity + (m / 2) * (v(bar[0]) + v(bar[1]));
        out.acceleration = out.acceleration + (m / 2) * (a(bar[0]) + a(bar[1]));
    }
    out.centre = (1 / out.mass) * out.centre;
    out.velocity = (1 / out.mass) * out.velocity;
    out.acceleration = (1 / out.mass) * out.acceleration;
    for (const auto& bar : link.bars) {
        const Vec d = r(bar[1]) - r(bar[0]);
        const double m = in.density * std::hypot(d.x, d.y);
        const Vec offset = 0.5 * (r(bar[0]) + r(bar[1])) - out.centre;
        out.inertia += m * dot(d, d) / 12 + m * dot(offset, offset);
    }
    const auto& bar = link.bars[0];
    const Vec d = r(bar[1]) - r(bar[0]);
    out.spin = cross(d, v(bar[1]) - v(bar[0])) / dot(d, d);
    out.spinRate = cross(d, a(bar[1]) - a(bar[0])) / dot(d, d);
    return out;
}

Vec jointForce(const RowForces& f, int joint)
{
    const auto k = static_cast<std::size_t>(joint - 1);
    return {f.fx[k], f.fy[k]};
}

// |actual - expected| within `relative` of the size of the terms that made them.
::testing::AssertionResult balances(double actual, double expected, double scale, double relative = 1e-9)
{
    if (std::abs(actual - expected) <= relative * scale + 1e-300)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " against " << expected << " (scale " << scale << ")";
}

// Runs check(row, kinematics, forces) on every row that has a value, and fails a linkage that has
// none (the check would then hold trivially).
template <class Check>
void forEveryRow(const LinkageModel& model, const ForceInputs& inputs, const char* name, Check check)
{
    const Kinematics kinematics = analyseKinematics(model);
    const Forces forces = analyseForces(model, kinematics, inputs);
    ASSERT_EQ(forces.rows.size(), kinematics.rows.size()) << name;
    int checked = 0;
    for (std::size_t row = 0; row < forces.rows.size(); ++row) {
        if (std::isnan(forces.rows[row].torque))
            continue;
        ++checked;
        check(static_cast<int>(row), kinematics.rows[row], forces.rows[row]);
    }
    EXPECT_GT(checked, 30) << name;
}

// With no gravity and no inertia, the work the motor does over a small turn is the work done
// against the load: torque = -F . dp8/dtheta, the coupler's velocity column of the kinematics.
// The mass of the bars then weighs nothing and must not count.
TEST(Forces, TorqueIsTheVirtualWorkOfTheLoad)
{
    const ForceInputs loads[] = {
        {.density = 1, .lengthUnit = 0.001, .rpm = 0, .gravity = 0, .loadX = 10, .loadY = 0},
        {.density = 3, .lengthUnit = 1, .rpm = 0, .gravity = 0, .loadX = -2.5, .loadY = 7},
        {.density = 0, .lengthUnit = 0.02, .rpm = 0, .gravity = 0, .loadX = 0, .loadY = -40},
    };
    for (const SweptLinkage& linkage : Linkages) {
        const auto model = swept(linkage.dimensions, linkage.branches);
        for (const ForceInputs& in : loads) {
            const std::string name = std::string(linkage.name) + " load " + std::to_string(in.loadX);
            forEveryRow(*model, in, name.c_str(), [&](int row, const RowKinematics& k, const RowForces& f) {
                const Vec load{in.loadX, in.loadY};
                const Vec coupler = in.lengthUnit * Vec{k.vx[CouplerPointSlot], k.vy[CouplerPointSlot]};
                const double scale = std::hypot(load.x, load.y) * std::hypot(coupler.x, coupler.y)
                    + std::abs(f.torque) + 1e-12 * in.lengthUnit * std::hypot(load.x, load.y);
                EXPECT_TRUE(balances(f.torque, -dot(load, coupler), scale, 1e-8)) << name << " row " << row;
            });
        }
    }
}

// Every link, with the solved forces on it, moves as Newton and Euler say: the forces and its
// weight sum to m a of its centre, their moments about the centre (the torque on the crank among
// them) to I alpha.
TEST(Forces, EveryLinkMovesAsItsForcesSay)
{
    const ForceInputs cases[] = {
        {},
        {.density = 2, .lengthUnit = 0.05, .rpm = 300, .gravity = 9.81, .loadX = 30, .loadY = -50},
        {.density = 0.5, .lengthUnit = 1, .rpm = 0, .gravity = 1.62, .loadX = 0, .loadY = 0},
    };
    for (const SweptLinkage& linkage : Linkages) {
        const auto model = swept(linkage.dimensions, linkage.branches);
        for (const ForceInputs& in : cases) {
            forEveryRow(*model, in, linkage.name, [&](int row, const RowKinematics& k, const RowForces& f) {
                for (const TestLink& link : Links) {
                    const LinkMotion body = linkMotion(*model, k, row, link, in);
                    Vec force{0, -body.mass * in.gravity};
                    double moment = 0, forceScale = body.mass * in.gravity, momentScale = 0;
                    auto apply = [&](Vec p, Vec at) {
                        force = force + p;
                        const double m = cross(at - body.centre, p);
                        moment += m;
                        forceScale += std::abs(p.x) + std::abs(p.y);
                        momentScale += std::abs(m);
                    };
                    for (const Pin& pin : link.pins)
                        apply(pin.sign * jointForce(f, pin.joint),
                              in.lengthUnit
                                  * Vec{model->pointX[row][pin.slot], model->pointY[row][pin.slot]});
                    if (link.loaded)
                        apply({in.loadX, in.loadY},
                              in.lengthUnit
                                  * Vec{model->pointX[row][CouplerPointSlot],
                                        model->pointY[row][CouplerPointSlot]});
                    if (link.driven) {
                        moment += f.torque;
                        momentScale += std::abs(f.torque);
                    }
                    const Vec ma = body.mass * body.acceleration;
                    const double iAlpha = body.inertia * body.spinRate;
                    forceScale += std::abs(ma.x) + std::abs(ma.y);
                    momentScale += std::abs(iAlpha);
                    EXPECT_TRUE(balances(force.x, ma.x, forceScale))
                        << linkage.name << " " << link.name << " " << row;
                    EXPECT_TRUE(balances(force.y, ma.y, forceScale))
                        << linkage.name << " " << link.name << " " << row;
                    EXPECT_TRUE(balances(moment, iAlpha, momentScale))
                        << linkage.name << " " << link.name << " " << row;
                }
            });
        }
    }
}

// The motor's power at every row is what the linkage's energy gains per second, less what the
// load gives it: T w = d/dt (sum m v^2 / 2 + I w_link^2 / 2 + m g y) - F . v8.
TEST(Forces, MotorPowerIsTheRateOfChangeOfEnergy)
{
    const ForceInputs in{
        .density = 1.5, .lengthUnit = 0.01, .rpm = 120, .gravity = 9.81, .loadX = 4, .loadY = -6};
    const double omega = crankRadiansPerSecond(in.rpm);
    for (const SweptLinkage& linkage : Linkages) {
        const auto model = swept(linkage.dimensions, linkage.branches);
        forEveryRow(*model, in, linkage.name, [&](int row, const RowKinematics& k, const RowForces& f) {
            double rate = 0, scale = 0;
            for (const TestLink& link : Links) {
                const LinkMotion body = linkMotion(*model, k, row, link, in);
                const double terms[]
                    = {body.mass * dot(body.velocity, body.acceleration),
                       body.inertia * body.spin * body.spinRate, body.mass * in.gravity * body.velocity.y};
                for (double term : terms) {
                    rate += term;
                    scale += std::abs(term);
                }
            }
            const Vec coupler = (in.lengthUnit * omega) * Vec{k.vx[CouplerPointSlot], k.vy[CouplerPointSlot]};
            const double loadPower = dot(Vec{in.loadX, in.loadY}, coupler);
            scale += std::abs(loadPower) + std::abs(f.torque * omega);
            EXPECT_TRUE(balances(f.torque * omega, rate - loadPower, scale))
                << linkage.name << " row " << row;
        });
    }
}

// The linkage mirrored in x (ground joints and load mirrored, every branch on its other side) is
// the same machine seen in a mirror: at the mirrored position every force is mirrored (fx changes
// sign, fy keeps it) and the torque turns the other way. Gravity along -y is its own mirror image.
TEST(Forces, MirroredLinkageGivesMirroredForces)
{
    const ForceInputs in{
        .density = 1, .lengthUnit = 0.01, .rpm = 90, .gravity = 9.81, .loadX = 5, .loadY = 3};
    ForceInputs mirroredIn = in;
    mirroredIn.loadX = -in.loadX;
    for (const SweptLinkage& linkage : Linkages) {
        DimensionSet mirroredDimensions = linkage.dimensions;
        mirroredDimensions.Bx = -mirroredDimensions.Bx;
        mirroredDimensions.Gx = -mirroredDimensions.Gx;
        StephensonBranches mirroredBranches = linkage.branches;
        for (auto& branch : mirroredBranches)
            branch = -branch;
        const auto model = swept(linkage.dimensions, linkage.branches);
        const auto mirrored = swept(mirroredDimensions, mirroredBranches);
        const Forces forces = analyseForces(*model, analyseKinematics(*model), in);
        const Forces mirroredForces = analyseForces(*mirrored, analyseKinematics(*mirrored), mirroredIn);

        int matched = 0;
        for (int row = 0; row < solvedSteps(*model); ++row) {
            const RowForces& f = forces.rows[static_cast<std::size_t>(row)];
            if (std::isnan(f.torque))
                continue;
            // The mirrored row whose joints all lie where this row's mirror images do.
            for (int other = 0; other < solvedSteps(*mirrored); ++other) {
                bool same = true;
                for (int slot = 0; slot < UsedSlots && same; ++slot)
                    same = std::abs(mirrored->pointX[other][slot] + model->pointX[row][slot]) < 1e-9
                        && std::abs(mirrored->pointY[other][slot] - model->pointY[row][slot]) < 1e-9;
                if (!same)
                    continue;
                ++matched;
                const RowForces& m = mirroredForces.rows[static_cast<std::size_t>(other)];
                const double scale = 1e-7 * (1 + std::abs(f.torque));
                EXPECT_NEAR(m.torque, -f.torque, scale) << linkage.name << " row " << row;
                for (std::size_t k = 0; k < ForceJointCount; ++k) {
                    const double forceScale = 1e-7 * (1 + std::hypot(f.fx[k], f.fy[k]));
                    EXPECT_NEAR(m.fx[k], -f.fx[k], forceScale)
                        << linkage.name << " row " << row << " joint " << k + 1;
                    EXPECT_NEAR(m.fy[k], f.fy[k], forceScale)
                        << linkage.name << " row " << row << " joint " << k + 1;
                }
                break;
            }
        }
        EXPECT_GT(matched, 10) << linkage.name;
    }
}

// A row exactly at a limit position, upstream (dyad 2-3-4 straight) or downstream (dyad 5-6-7
// straight) of the coupler: the forces there have no finite value, and every one of them, the
// torque among them, is NaN rather than a huge number, with inertia or without.
TEST(Forces, RowAtALimitPositionIsNaN)
{
    struct Joint {
        int slot;
        double x, y;
    };
    const double h = 0.25 * std::sqrt(3.0);
    // Dyad 2-3-4 straight: crank tip (1, 0), joint 3 (1.5, 0), B (2, 0).
    const std::vector<Joint> upstream = {{CrankTipSlot, 1, 0},
                                         {RockerBTipSlot, 1.5, 0},
                                         {GroundBSlot, 2, 0},
                                         {TriangleApexSlot, 1.25, h},
                                         {GroundGSlot, 1.75, h + 0.5},
                                         {RockerGTipSlot, 1.75, h},
                                         {CouplerPointSlot, 1.5, h + 0.4}};
    // Dyad 5-6-7 straight: joints 5, 6 and G on one line.
    const std::vector<Joint> downstream
        = {{CrankTipSlot, 1, 0},         {RockerBTipSlot, 1.5, 0.3}, {GroundBSlot, 2.2, 0.1},
           {TriangleApexSlot, 1.2, 0.5}, {GroundGSlot, 2.2, 0.5},    {RockerGTipSlot, 1.7, 0.5},
           {CouplerPointSlot, 1.45, 0.9}};
    for (const auto* joints : {&upstream, &downstream}) {
        auto model = std::make_unique<LinkageModel>();
        assembleModel(*model, defaults, InputSketch{});
        model->stepCount = 1;
        for (const Joint& joint : *joints) {
            model->pointX[0][joint.slot] = joint.x;
            model->pointY[0][joint.slot] = joint.y;
        }
        auto length = [&](int p, int q) { return distance(*model, 0, p, q); };
        model->crankLength = 1;
        for (int k = 1; k <= model->dyadCount; ++k) {
            Dyad& dyad = model->dyads[k];
            dyad.firstLength = length(dyad.targetPoint, dyad.firstPoint);
            dyad.secondLength = length(dyad.targetPoint, dyad.secondPoint);
        }
        const ForceInputs in{
            .density = 1, .lengthUnit = 0.001, .rpm = 60, .gravity = 9.81, .loadX = 1, .loadY = 2};
        for (const ForceInputs& inputs : {in, ForceInputs{.rpm = 0, .gravity = 0, .loadX = 1}}) {
            const Forces forces = analyseForces(*model, analyseKinematics(*model), inputs);
            ASSERT_EQ(forces.rows.size(), 1u);
            const RowForces& f = forces.rows[0];
            EXPECT_TRUE(std::isnan(f.torque));
            for (std::size_t k = 0; k < ForceJointCount; ++k)
                EXPECT_TRUE(std::isnan(f.fx[k]) && std::isnan(f.fy[k])) << "joint " << k + 1;
            // The summary passes the undefined row by.
            EXPECT_EQ(forces.summary.torquePeak.row, -1);
            EXPECT_EQ(forces.summary.jointForcePeakJoint, 0);
        }
    }
}

// The summary: the largest |torque| and its row, the root mean square over the rows that have a
// value, the motor's largest power and the largest force of any joint, each as the rows show.
TEST(Forces, SummaryTakesThePeaksOfTheRows)
{
    const ForceInputs in{
        .density = 1, .lengthUnit = 0.01, .rpm = 200, .gravity = 9.81, .loadX = 3, .loadY = -1};
    const auto model = swept(fullTurn, {1, 1, 1, 1});
    const Forces forces = analyseForces(*model, analyseKinematics(*model), in);
    double peak = -1, squares = 0, forcePeak = -1;
    int peakRow = -1, forceRow = -1, forceJoint = 0;
    for (std::size_t row = 0; row < forces.rows.size(); ++row) {
        const RowForces& f = forces.rows[row];
        if (std::abs(f.torque) > peak) {
            peak = std::abs(f.torque);
            peakRow = static_cast<int>(row);
        }
        squares += f.torque * f.torque;
        for (std::size_t k = 0; k < ForceJointCount; ++k) {
            if (std::hypot(f.fx[k], f.fy[k]) > forcePeak) {
                forcePeak = std::hypot(f.fx[k], f.fy[k]);
                forceRow = static_cast<int>(row);
                forceJoint = static_cast<int>(k) + 1;
            }
        }
    }
    const ForcesSummary& s = forces.summary;
    EXPECT_EQ(s.torquePeak.value, peak);
    EXPECT_EQ(s.torquePeak.row, peakRow);
    EXPECT_DOUBLE_EQ(s.torqueRms, std::sqrt(squares / static_cast<double>(forces.rows.size())));
    EXPECT_DOUBLE_EQ(s.powerPeak.value, peak * crankRadiansPerSecond(in.rpm));
    EXPECT_EQ(s.jointForcePeak.value, forcePeak);
    EXPECT_EQ(s.jointForcePeak.row, forceRow);
    EXPECT_EQ(s.jointForcePeakJoint, forceJoint);

    // Nothing solved: no peak anywhere.
    const auto empty = std::make_unique<LinkageModel>();
    const Forces none = analyseForces(*empty, analyseKinematics(*empty), in);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(std::isnan(none.summary.torqueRms));
    EXPECT_EQ(none.summary.torquePeak.row, -1);
    EXPECT_EQ(none.summary.jointForcePeakJoint, 0);
}

}  // namespace
