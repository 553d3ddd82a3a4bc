// Kinematics of the solved rows, checked against what the rows themselves show: central finite
// differences of positions solved afresh at neighbouring crank angles on the row's own branches,
// the law of cosines for the transmission angles, and the sweep's worked examples for the summary.
#include "model/kinematics.h"

#include "model/crank_angle.h"

#include "linkage_fixtures.h"

#include <array>
#include <numbers>
#include <optional>
#include <string>

using namespace fixtures;

namespace {

struct Point {
    double x, y;
};
using Positions = std::array<Point, UsedSlots>;

// The side of dyad k's target in a stored row: the branch that row was solved on.
std::array<int, MaxDyads> branchesOfRow(const LinkageModel& model, int row)
{
    std::array<int, MaxDyads> branches{};
    for (int k = 1; k <= model.dyadCount; ++k)
        branches[k] = sideOfTarget(model, row, k);
    return branches;
}

// Every joint of the model at crank angle theta on the given branches, by intersecting the two
// circles of each dyad; nothing when a dyad cannot close.
std::optional<Positions> positionsAt(const LinkageModel& model, double theta,
                                     const std::array<int, MaxDyads>& branches)
{
    Positions p{};
    for (int slot = 0; slot < UsedSlots; ++slot)
        p[slot] = {model.pointX[0][slot], model.pointY[0][slot]};
    p[CrankTipSlot] = {model.crankLength * std::cos(theta), model.crankLength * std::sin(theta)};
    for (int k = 1; k <= model.dyadCount; ++k) {
        const Dyad& dyad = model.dyads[k];
        const Point f = p[dyad.firstPoint];
        const Point s = p[dyad.secondPoint];
        const double d = std::hypot(s.x - f.x, s.y - f.y);
        const double along
            = (dyad.firstLength * dyad.firstLength - dyad.secondLength * dyad.secondLength + d * d) / (2 * d);
        const double acrossSquared = dyad.firstLength * dyad.firstLength - along * along;
        if (!(acrossSquared > 0))
            return std::nullopt;
        const double across = branches[k] * std::sqrt(acrossSquared);
        const double ux = (s.x - f.x) / d, uy = (s.y - f.y) / d;
        p[dyad.targetPoint] = {f.x + along * ux - across * uy, f.y + along * uy + across * ux};
    }
    return p;
}

struct SweptCase {
    const char* name;
    DimensionSet dimensions;
    InputSketch sketch;
    int stepPosition;
};

// The figure the input page's tests click, and the same figure upside down, which flips every
// dyad to its other branch.
InputSketch figureSketch(bool upsideDown)
{
    const int x[] = {0, 50, 80, 180, 200, 120, 230, 300, 170};
    const int y[] = {0, 300, 250, 220, 300, 150, 140, 300, 60};
    InputSketch sketch{8, {}, {}, 400};
    for (int joint = 1; joint <= 8; ++joint) {
        sketch.clickX[joint] = x[joint];
        sketch.clickY[joint] = upsideDown ? 400 - y[joint] : y[joint];
    }
    return sketch;
}

// Joint 3 clicked below the line from joint 2 to joint 4, the rest at the corner: dyad 1 starts on
// branch -1, the others on +1.
InputSketch joint3ClickedBelow()
{
    InputSketch sketch{};
    sketch.clickX[4] = 100;
    sketch.clickX[3] = 50;
    sketch.clickY[3] = 50;
    return sketch;
}

const SweptCase SweptCases[] = {
    {"DefaultsStep0", defaults, {}, 0},
    {"DefaultsStep50", defaults, {}, 50},
    {"DefaultsStep100", defaults, {}, 100},
    {"FullTurnStep50", fullTurn, {}, 50},
    {"DefaultsTurnedStep50", defaultsTurned, {}, 50},
    {"DefaultsJoint3ClickedBelowStep50", defaults, joint3ClickedBelow(), 50},
    {"ClickedFigureStep0", dimensionsFromSketch(figureSketch(false)), figureSketch(false), 0},
    {"ClickedFigureStep100", dimensionsFromSketch(figureSketch(false)), figureSketch(false), 100},
    {"ClickedFigureUpsideDownStep50", dimensionsFromSketch(figureSketch(true)), figureSketch(true), 50},
};

std::unique_ptr<LinkageModel> swept(const SweptCase& c)
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, c.dimensions, c.sketch);
    openMotion(*model, c.stepPosition);
    runSweep(*model);
    return model;
}

class SweptLinkage : public ::testing::TestWithParam<SweptCase> { };

// Velocities and accelerations against central differences of freshly solved positions. Rows
// within a few degrees of a limit are left out, where the derivatives grow without bound and a
// difference quotient says nothing; at least half of every sweep is still checked.
TEST_P(SweptLinkage, DerivativesMatchCentralDifferencesOnTheRowsBranches)
{
    auto model = swept(GetParam());
    ASSERT_GT(model->stepCount, 0);
    const Kinematics kinematics = analyseKinematics(*model);
    ASSERT_EQ(kinematics.rows.size(), static_cast<std::size_t>(model->stepCount));

    const double h = 1e-4;
    const double nearLimit = 3 * degToRad;
    int checked = 0;
    for (int row = 0; row < model->stepCount; ++row) {
        const double theta = std::atan2(model->pointY[row][CrankTipSlot], model->pointX[row][CrankTipSlot]);
        const auto branches = branchesOfRow(*model, row);
        const auto here = positionsAt(*model, theta, branches);
        ASSERT_TRUE(here) << "row " << row;
        if (!positionsAt(*model, theta - nearLimit, branches)
            || !positionsAt(*model, theta + nearLimit, branches)
            || !positionsAt(*model, theta - nearLimit / 2, branches)
            || !positionsAt(*model, theta + nearLimit / 2, branches))
            continue;
        const auto before = positionsAt(*model, theta - h, branches);
        const auto after = positionsAt(*model, theta + h, branches);
        ASSERT_TRUE(before && after) << "row " << row;
        const RowKinematics& k = kinematics.rows[row];
        for (int slot = 0; slot < UsedSlots; ++slot) {
            // The solved position is the row's: the branches were read right.
            ASSERT_NEAR((*here)[slot].x, model->pointX[row][slot], 1e-9 * (1 + std::abs((*here)[slot].x)));
            const double vx = ((*after)[slot].x - (*before)[slot].x) / (2 * h);
            const double vy = ((*after)[slot].y - (*before)[slot].y) / (2 * h);
            const double ax = ((*after)[slot].x - 2 * (*here)[slot].x + (*before)[slot].x) / (h * h);
            const double ay = ((*after)[slot].y - 2 * (*here)[slot].y + (*before)[slot].y) / (h * h);
            const std::string where = "row " + std::to_string(row) + " slot " + std::to_string(slot);
            ASSERT_NEAR(k.vx[slot], vx, 1e-5 * (1 + std::abs(vx))) << where;
            ASSERT_NEAR(k.vy[slot], vy, 1e-5 * (1 + std::abs(vy))) << where;
            ASSERT_NEAR(k.ax[slot], ax, 1e-3 * (1 + std::abs(ax))) << where;
            ASSERT_NEAR(k.ay[slot], ay, 1e-3 * (1 + std::abs(ay))) << where;
        }
        ++checked;
    }
    EXPECT_GE(checked * 2, model->stepCount);
}

// The law of cosines on the row's own joints and the dyads' link lengths.
TEST_P(SweptLinkage, TransmissionAnglesAreTheAnglesAtJoints3And6)
{
    auto model = swept(GetParam());
    const Kinematics kinematics = analyseKinematics(*model);
    auto angleByCosines = [](double adjacent1, double adjacent2, double opposite) {
        return std::acos((adjacent1 * adjacent1 + adjacent2 * adjacent2 - opposite * opposite)
                         / (2 * adjacent1 * adjacent2))
            * 180 / std::numbers::pi;
    };
    const Dyad& first = model->dyads[1];  // joint 3 from joint 2 (link c) and joint 4 (link b)
    const Dyad& third = model->dyads[3];  // joint 6 from joint 5 (link f) and joint 7 (link g)
    for (int row = 0; row < model->stepCount; ++row) {
        const double mu3 = angleByCosines(first.firstLength, first.secondLength,
                                          distance(*model, row, CrankTipSlot, GroundBSlot));
        const double mu6 = angleByCosines(third.firstLength, third.secondLength,
                                          distance(*model, row, TriangleApexSlot, GroundGSlot));
        ASSERT_NEAR(kinematics.rows[row].mu3Deg, mu3, 1e-6) << "row " << row;
        ASSERT_NEAR(kinematics.rows[row].mu6Deg, mu6, 1e-6) << "row " << row;
    }
}

// The summary's extremes are the rows' own, each at the first row that holds it.
TEST_P(SweptLinkage, SummaryExtremesAreThoseOfTheRows)
{
    auto model = swept(GetParam());
    const Kinematics kinematics = analyseKinematics(*model);
    const KinematicsSummary& summary = kinematics.summary;
    auto expectExtremes = [&](const char* what, auto value, const RowExtreme& min, const RowExtreme& max) {
        ASSERT_GE(min.row, 0) << what;
        ASSERT_GE(max.row, 0) << what;
        EXPECT_EQ(min.value, value(kinematics.rows[min.row])) << what;
        EXPECT_EQ(max.value, value(kinematics.rows[max.row])) << what;
        for (int row = 0; row < model->stepCount; ++row) {
            const double v = value(kinematics.rows[row]);
            ASSERT_TRUE(row < min.row ? v > min.value : v >= min.value) << what << " row " << row;
            ASSERT_TRUE(row < max.row ? v < max.value : v <= max.value) << what << " row " << row;
        }
    };
    expectExtremes(
        "mu3", [](const RowKinematics& k) { return k.mu3Deg; }, summary.mu3Min, summary.mu3Max);
    expectExtremes(
        "mu6", [](const RowKinematics& k) { return k.mu6Deg; }, summary.mu6Min, summary.mu6Max);
    double speed = 0, acceleration = 0;
    for (const RowKinematics& k : kinematics.rows) {
        speed = std::max(speed,
                         std::sqrt(k.vx[CouplerPointSlot] * k.vx[CouplerPointSlot]
                                   + k.vy[CouplerPointSlot] * k.vy[CouplerPointSlot]));
        acceleration = std::max(acceleration,
                                std::sqrt(k.ax[CouplerPointSlot] * k.ax[CouplerPointSlot]
                                          + k.ay[CouplerPointSlot] * k.ay[CouplerPointSlot]));
    }
    EXPECT_NEAR(summary.couplerSpeedMax.value, speed, 1e-12 * speed);
    EXPECT_NEAR(summary.couplerAccelerationMax.value, acceleration, 1e-12 * acceleration);
}

INSTANTIATE_TEST_SUITE_P(Linkages, SweptLinkage, ::testing::ValuesIn(SweptCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CrankCase {
    const char* name;
    DimensionSet dimensions;
    double stepAngle;
    double lowestDegrees;  // where the window of 360 degrees that holds every row's angle starts
    CrankMotion crank;
    double crankRangeDeg;
    std::vector<int> limitRows;
};

// The sweep's worked examples: the full turn, and the rockers whose segments end at the listed
// rows (each limit row is the first of the next segment).
TEST(KinematicsSummary, CrankMotionAndLimitRowsOfTheWorkedExamples)
{
    const CrankCase cases[] = {
        {"full turn", fullTurn, 1.0, 0, CrankMotion::FullTurn, 360, {}},
        {"full turn, 3 degrees", fullTurn, 3.0, 0, CrankMotion::FullTurn, 360, {}},
        {"full turn, finest step", fullTurn, finestStep, 0, CrankMotion::FullTurn, 360, {}},
        {"defaults", defaults, 1.0, -180, CrankMotion::Rocker, 184, {111, 296, 481, 608}},
        {"defaults turned", defaultsTurned, 1.0, 0, CrankMotion::Rocker, 184, {127, 312, 497}},
    };
    for (const CrankCase& c : cases) {
        auto model = assembled(c.dimensions, c.stepAngle);
        runSweep(*model);
        const KinematicsSummary summary = analyseKinematics(*model).summary;
        EXPECT_EQ(summary.crank, c.crank) << c.name;
        EXPECT_EQ(crankMotionName(summary.crank), c.crank == CrankMotion::FullTurn ? "full turn" : "rocker")
            << c.name;
        EXPECT_NEAR(summary.crankRangeDeg, c.crankRangeDeg, 1e-9) << c.name;
        EXPECT_EQ(summary.limitRows, c.limitRows) << c.name;
        // Each row's swept angle is the one its crank tip shows, unwrapped (a full turn runs on
        // past 180 without a jump), and names the direction of the row's crank_deg.
        const std::vector<int> indexes = angleIndexes(*model, c.lowestDegrees);
        for (int row = 0; row < model->stepCount; ++row) {
            const double angle = sweptCrankDegrees(*model, row);
            ASSERT_NEAR(angle, indexes[row] * c.stepAngle, 1e-9) << c.name << " row " << row;
            const double turns = (angle - crankDegrees(*model, row)) / 360;
            ASSERT_EQ(turns, std::round(turns)) << c.name << " row " << row;
        }
    }
}

// A linkage that never assembles has no rows and nothing to summarise.
TEST(KinematicsSummary, NoRowsWhenTheSweepStoredNone)
{
    DimensionSet broken = defaults;
    broken.b = 0.1;
    broken.c = 0.1;
    auto model = assembled(broken);
    runSweep(*model);
    ASSERT_EQ(model->stepCount, 0);
    const Kinematics kinematics = analyseKinematics(*model);
    EXPECT_TRUE(kinematics.rows.empty());
    EXPECT_EQ(kinematics.summary.crank, CrankMotion::NotAssembled);
    EXPECT_EQ(crankMotionName(kinematics.summary.crank), "");
    EXPECT_TRUE(kinematics.summary.limitRows.empty());
    EXPECT_EQ(kinematics.summary.mu3Min.row, -1);
    EXPECT_TRUE(std::isnan(kinematics.summary.couplerSpeedMax.value));
}

struct LimitCase {
    const char* name;
    double offLine;  // how far joint 3 lies from the line through joints 2 and 4
};

// A row exactly at a limit (dyad 1 stretched straight, or off the line only by rounding) has no
// finite derivative for joint 3 nor for the apex solved from it; the crank tip still has one.
TEST(Kinematics, RowAtALimitPositionGivesNaNNotAFiniteNumber)
{
    const LimitCase cases[] = {{"on the line", 0.0}, {"a rounding off the line", 1e-17}};
    for (const LimitCase& c : cases) {
        auto model = std::make_unique<LinkageModel>();
        model->crankLength = 1;
        model->stepAngle = 1;
        model->stepCount = 1;
        model->dyadCount = 2;
        model->dyads[1] = Dyad{CrankTipSlot, GroundBSlot, RockerBTipSlot, 0.5, 0.5, +1};
        model->dyads[2] = Dyad{CrankTipSlot, RockerBTipSlot, TriangleApexSlot, 0.5, 0.5, +1};
        model->pointX[0][CrankTipSlot] = 1;
        model->pointX[0][GroundBSlot] = 2;
        model->pointX[0][RockerBTipSlot] = 1.5;
        model->pointY[0][RockerBTipSlot] = c.offLine;
        model->pointX[0][TriangleApexSlot] = 1.25;
        model->pointY[0][TriangleApexSlot] = 0.25 * std::sqrt(3.0);

        const Kinematics kinematics = analyseKinematics(*model);
        ASSERT_EQ(kinematics.rows.size(), 1u) << c.name;
        const RowKinematics& k = kinematics.rows[0];
        EXPECT_EQ(k.vx[CrankTipSlot], 0) << c.name;
        EXPECT_EQ(k.vy[CrankTipSlot], 1) << c.name;
        EXPECT_EQ(k.ax[CrankTipSlot], -1) << c.name;
        for (int slot : {RockerBTipSlot, TriangleApexSlot}) {
            EXPECT_TRUE(std::isnan(k.vx[slot]) && std::isnan(k.vy[slot])) << c.name << " slot " << slot;
            EXPECT_TRUE(std::isnan(k.ax[slot]) && std::isnan(k.ay[slot])) << c.name << " slot " << slot;
        }
        EXPECT_EQ(k.vx[GroundBSlot], 0) << c.name;
        EXPECT_NEAR(k.mu3Deg, 180, 1e-9) << c.name;
    }
}

}  // namespace

// The coupler's largest speed and acceleration are std::hypot of the row that holds them, the
// first such row, as a scan of every row finds them: also where the squares of the components
// fade into subnormals or come near overflow (a linkage typed in tiny or huge units).
TEST(KinematicsSummary, LargestCouplerSpeedAndAccelerationAreThoseOfEveryRowsHypot)
{
    const auto scaled = [](DimensionSet d, double factor) {
        for (double* length :
             {&d.a, &d.Bx, &d.By, &d.c, &d.b, &d.d, &d.e, &d.Gx, &d.Gy, &d.f, &d.g, &d.h, &d.i})
            *length *= factor;
        return d;
    };
    const struct {
        const char* what;
        DimensionSet dimensions;
    } cases[] = {
        {"rocker", defaults},
        {"full turn", fullTurn},
        {"huge units", scaled(defaults, 1e100)},
        {"squares fade", scaled(defaults, 1e-160)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = assembled(c.dimensions, 1.0);
        model->passExponent = 2;
        runSweep(*model);
        ASSERT_GT(model->stepCount, 10);
        const Kinematics kinematics = analyseKinematics(*model);
        ASSERT_FALSE(std::isnan(kinematics.summary.couplerSpeedMax.value));
        RowExtreme speed{0, -1}, acceleration{0, -1};  // NaN (a limit position) never counts
        for (int row = 0; row < model->stepCount; ++row) {
            const RowKinematics& k = kinematics.rows[static_cast<std::size_t>(row)];
            const double v = std::hypot(k.vx[CouplerPointSlot], k.vy[CouplerPointSlot]);
            const double a = std::hypot(k.ax[CouplerPointSlot], k.ay[CouplerPointSlot]);
            if (!std::isnan(v) && (speed.row < 0 || v > speed.value))
                speed = {v, row};
            if (!std::isnan(a) && (acceleration.row < 0 || a > acceleration.value))
                acceleration = {a, row};
        }
        EXPECT_EQ(kinematics.summary.couplerSpeedMax.value, speed.value);
        EXPECT_EQ(kinematics.summary.couplerSpeedMax.row, speed.row);
        EXPECT_EQ(kinematics.summary.couplerAccelerationMax.value, acceleration.value);
        EXPECT_EQ(kinematics.summary.couplerAccelerationMax.row, acceleration.row);
    }
}
