// The coupler curve's CSV rows against the model's rows, the kinematics CSV's crank angle against
// the Kinematics window's, and the SVG's curve against the CSV.
#include "files/coupler_curve.h"

#include "files/kinematics_csv.h"
#include "model/crank_angle.h"
#include "model/kinematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

double number(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
    return value;
}

struct Swept {
    const char* what;
    DimensionSet dimensions;
    InputSketch sketch;
    int stepPosition;
};

// The default linkage unclicked at the page's opening step size, the figure of the input page
// clicked (other branches), and the finest step size.
const Swept Linkages[] = {
    {"defaults", DefaultDimensions, InputSketch{}, OpeningStepPosition},
    {"clicked figure",
     dimensionsFromSketch(InputSketch{8,
                                      {0, 50, 80, 180, 200, 120, 230, 300, 170},
                                      {0, 300, 250, 220, 300, 150, 140, 300, 60},
                                      372}),
     InputSketch{8,
                 {0, 50, 80, 180, 200, 120, 230, 300, 170},
                 {0, 300, 250, 220, 300, 150, 140, 300, 60},
                 372},
     OpeningStepPosition},
    {"defaults at position 100", DefaultDimensions, InputSketch{}, 100},
};

TEST(CouplerCurveCsv, OneRowPerSolvedStepInFigureNumbering)
{
    for (const Swept& linkage : Linkages) {
        SCOPED_TRACE(linkage.what);
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, linkage.dimensions, linkage.sketch, linkage.stepPosition);
        ASSERT_GT(model->stepCount, 0);

        const std::vector<std::string> lines = split(couplerCurveCsv(*model), '\n');
        ASSERT_EQ(static_cast<int>(lines.size()), model->stepCount + 1);
        EXPECT_EQ(lines[0] + "\n", CouplerCurveCsvHeader);
        for (int step = 0; step < model->stepCount; ++step) {
            const std::vector<std::string> cells = split(lines[step + 1], ',');
            ASSERT_EQ(cells.size(), 18u);
            EXPECT_EQ(cells[0], std::to_string(step));
            const double crank = number(cells[1]);
            EXPECT_NEAR(std::cos(crank * std::acos(-1.0) / 180) * model->crankLength,
                        model->pointX[step][CrankTipSlot], 1e-12);
            EXPECT_NEAR(std::sin(crank * std::acos(-1.0) / 180) * model->crankLength,
                        model->pointY[step][CrankTipSlot], 1e-12);
            for (int joint = 1; joint <= JointCount; ++joint) {
                // Bit for bit: the shortest form reads back to the same double.
                EXPECT_EQ(number(cells[2 * joint]), model->pointX[step][SlotOfJoint[joint]]) << "x" << joint;
                EXPECT_EQ(number(cells[2 * joint + 1]), model->pointY[step][SlotOfJoint[joint]])
                    << "y" << joint;
            }
        }
        // The ground joints of the figure: 1 at the origin, 4 = B, 7 = G.
        const std::vector<std::string> first = split(lines[1], ',');
        EXPECT_EQ(first[2] + "," + first[3], "0,0");
        EXPECT_EQ(number(first[8]), linkage.dimensions.Bx);
        EXPECT_EQ(number(first[14]), linkage.dimensions.Gx);
        EXPECT_EQ(number(first[15]), linkage.dimensions.Gy);
    }
}

TEST(CouplerCurveCsv, NothingSolvedGivesTheHeaderOnly)
{
    auto model = std::make_unique<LinkageModel>();
    DimensionSet apart = DefaultDimensions;
    apart.Bx = 100;  // rocker b can never reach B
    sweepLinkage(*model, apart, InputSketch{});
    EXPECT_EQ(model->stepCount, 0);
    EXPECT_EQ(couplerCurveCsv(*model), CouplerCurveCsvHeader);
    EXPECT_EQ(shownStep(*model), -1);
    // The picture still shows the ground joints and an empty curve.
    const std::string svg = couplerCurveSvg(*model, shownStep(*model));
    EXPECT_NE(svg.find("points=\"\""), std::string::npos);
    EXPECT_EQ(svg.find("id=\"links\""), std::string::npos);
}

// The Kinematics window plots each row at sweptCrankDegrees and exports the kinematics CSV: both
// name the crank's one direction. Inside a half turn either side of angle 0 the CSV's crank_deg
// is the window's angle bit for bit; beyond (the second half of a full turn, a rocker swinging
// past 180) they are whole turns apart, so that the window's axis runs on without a jump.
TEST(KinematicsCsv, CrankDegIsTheWindowsAngleInItsTurn)
{
    // Member order: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
    constexpr DimensionSet fullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};
    constexpr DimensionSet defaultsTurned{2, 0, 2, 3, 3, 3, 5, 3, 3, 3, 1, -2, 7};
    const struct {
        const char* what;
        DimensionSet dimensions;
        int stepPosition;
        double lowest, highest;  // of the window's angles, to the nearest degree
    } cases[] = {
        {"full turn", fullTurn, OpeningStepPosition, 0, 359},
        {"full turn, finest step", fullTurn, 100, 0, 360},
        {"rocker about angle 0", DefaultDimensions, OpeningStepPosition, -74, 110},
        {"rocker swinging past 180", defaultsTurned, OpeningStepPosition, 16, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, c.dimensions, InputSketch{}, c.stepPosition);
        const Kinematics kinematics = analyseKinematics(*model);
        const std::vector<std::string> lines = split(kinematicsCsv(*model, kinematics), '\n');
        ASSERT_EQ(static_cast<int>(lines.size()), model->stepCount + 1);
        double lowest = 0, highest = 0;
        for (int row = 0; row < model->stepCount; ++row) {
            const double crankDeg = number(split(lines[static_cast<std::size_t>(row) + 1], ',')[1]);
            const double angle = sweptCrankDegrees(*model, row);
            const double turns = (angle - crankDeg) / 360;
            ASSERT_EQ(turns, std::round(turns)) << "row " << row;
            if (std::abs(angle) < 179) {
                ASSERT_EQ(angle, crankDeg) << "row " << row;
            }
            // One step or none (a limit) from the row before: no jump of a turn.
            if (row > 0) {
                ASSERT_LE(std::abs(angle - sweptCrankDegrees(*model, row - 1)), model->stepAngle + 1e-9)
                    << "row " << row;
            }
            lowest = row == 0 ? angle : std::min(lowest, angle);
            highest = row == 0 ? angle : std::max(highest, angle);
        }
        EXPECT_EQ(std::round(lowest), c.lowest);
        EXPECT_EQ(std::round(highest), c.highest);
    }
}

// The points of the SVG's polyline.
std::vector<std::pair<double, double>> curvePoints(const std::string& svg)
{
    const std::string key = "id=\"coupler-curve\"";
    const std::size_t at = svg.find(key);
    EXPECT_NE(at, std::string::npos);
    const std::size_t begin = svg.find("points=\"", at) + 8;
    const std::size_t end = svg.find('"', begin);
    std::vector<std::pair<double, double>> points;
    for (const std::string& pair : split(svg.substr(begin, end - begin), ' ')) {
        const std::vector<std::string> xy = split(pair, ',');
        EXPECT_EQ(xy.size(), 2u);
        points.emplace_back(number(xy[0]), number(xy[1]));
    }
    return points;
}

TEST(CouplerCurveSvg, CurvePointsAreTheCsvRows)
{
    for (const Swept& linkage : Linkages) {
        SCOPED_TRACE(linkage.what);
        auto model = std::make_unique<LinkageModel>();
        sweepLinkage(*model, linkage.dimensions, linkage.sketch, linkage.stepPosition);
        const std::string svg = couplerCurveSvg(*model, 7);
        const auto points = curvePoints(svg);
        // The curve closes back to step 0 as the animation page draws it.
        const bool closed = model->startAngleIndex > 0 || model->startPasses == 1;
        ASSERT_EQ(static_cast<int>(points.size()), model->stepCount + (closed ? 1 : 0));
        for (int step = 0; step < model->stepCount; ++step) {
            EXPECT_EQ(points[step].first, model->pointX[step][CouplerPointSlot]);
            EXPECT_EQ(points[step].second, model->pointY[step][CouplerPointSlot]);
        }
        // The linkage at step 7: the crank from the origin to joint 2 of that row.
        std::string crank = "<line x1=\"0\" y1=\"0\" x2=\"";
        EXPECT_NE(svg.find(crank), std::string::npos);
        double x2 = 0;
        const std::size_t at = svg.find(crank) + crank.size();
        std::from_chars(svg.data() + at, svg.data() + svg.size(), x2);
        EXPECT_EQ(x2, model->pointX[7][CrankTipSlot]);
    }
}

TEST(CouplerCurveSvg, ViewBoxHoldsEveryJoint)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, DefaultDimensions, InputSketch{});
    const std::string svg = couplerCurveSvg(*model, 0);
    const std::size_t begin = svg.find("viewBox=\"") + 9;
    const std::vector<std::string> box = split(svg.substr(begin, svg.find('"', begin) - begin), ' ');
    ASSERT_EQ(box.size(), 4u);
    const double left = number(box[0]), top = number(box[1]), width = number(box[2]), height = number(box[3]);
    for (int step = 0; step < model->stepCount; ++step) {
        for (int slot = 0; slot < JointCount; ++slot) {
            // y is turned upwards, so the box's top is minus the largest y.
            EXPECT_GT(model->pointX[step][slot], left);
            EXPECT_LT(model->pointX[step][slot], left + width);
            EXPECT_LT(-model->pointY[step][slot], top + height);
            EXPECT_GT(-model->pointY[step][slot], top);
        }
    }
}

}  // namespace
