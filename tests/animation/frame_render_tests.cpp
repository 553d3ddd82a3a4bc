// Frames as the animation page's paint leaves them on the off-screen square: the default origin,
// the linkage's parts and colours, the pan, the surface check, and linkages whose numbers cannot
// all be drawn.
#include "animation_fixtures.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct Records : ::testing::Test {
    ProcessRecords records;
    LinkageModel& model = records.model;
    ViewState& view = records.view;

    void open(const DimensionSet& dimensions)
    {
        submit(records, dimensions);
        openAnimation(records);
    }
    QImage paint(int clientHeight = 480)
    {
        paintFrame(model, view, records.pens, clientHeight);
        return view.surface;
    }
    QPoint joint(int row, int slot) const { return jointPixel(model, view, row, slot); }
    QPoint origin() const { return {view.originX, view.originY}; }
    int coupler() const { return model.dyads[model.dyadCount].targetPoint; }
};

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// --- the frame a user sees -------------------------------------------------------------------

struct OriginCase {
    int clientHeight;
    QPoint origin;
};

class DefaultOrigin : public Records, public ::testing::WithParamInterface<OriginCase> { };

TEST_P(DefaultOrigin, SquareOfTheClientHeightWithThePivotAtItsDefaultPlace)
{
    open(defaults);
    const QImage frame = paint(GetParam().clientHeight);
    const int side = GetParam().clientHeight;
    EXPECT_EQ(frame.size(), QSize(side, side));
    EXPECT_EQ(origin(), GetParam().origin);
    EXPECT_TRUE(showsGroundJoint(frame, GetParam().origin));
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
        EXPECT_EQ(pixelAt(frame, corner), White) << corner.x() << "," << corner.y();
}

INSTANTIATE_TEST_SUITE_P(ClientHeights, DefaultOrigin,
                         ::testing::Values(OriginCase{480, {160, 320}}, OriginCase{401, {133, 266}}));

struct LinkageCase {
    const char* name;
    DimensionSet dimensions;
    int row;  // the step shown
};

class FrameOfLinkage : public Records, public ::testing::WithParamInterface<LinkageCase> { };

TEST_P(FrameOfLinkage, ShowsTitleCurveRingsLinksAndJoints)
{
    open(GetParam().dimensions);
    paint();  // the first paint sweeps
    ASSERT_GT(model.stepCount, GetParam().row);
    model.currentFrame = GetParam().row;
    const QImage frame = paint();
    const int row = GetParam().row;

    EXPECT_TRUE(containsColour(frame, TitleArea, TitleGreen));

    // Every solved coupler point is on the red curve, unless a link or a joint lies over it.
    std::vector<std::pair<QPointF, QPointF>> links{{QPointF(origin()), QPointF(joint(row, CrankTipSlot))}};
    for (int k = 1; k <= model.dyadCount; ++k) {
        const Dyad& dyad = model.dyads[k];
        links.emplace_back(joint(row, dyad.firstPoint), joint(row, dyad.targetPoint));
        links.emplace_back(joint(row, dyad.targetPoint), joint(row, dyad.secondPoint));
    }
    std::vector<QPoint> joints{origin()};
    for (int p = 1; p < coupler(); ++p)
        joints.push_back(joint(row, p)), joints.push_back(joint(0, p));
    int checked = 0;
    for (int i = 0; i < model.stepCount; ++i) {
        const QPoint point = joint(i, coupler());
        bool covered = false;
        for (const auto& [a, b] : links)
            covered = covered || distanceToSegment(point, a, b) < 4;
        for (const QPoint j : joints)
            covered = covered || std::hypot(point.x() - j.x(), point.y() - j.y()) < 10;
        if (covered)
            continue;
        ++checked;
        EXPECT_EQ(pixelAt(frame, point), Red) << "coupler point of step " << i;
    }
    EXPECT_GT(checked, model.stepCount / 2);

    // Ground joints B and G: ring and circle at step 0; the pivot likewise.
    EXPECT_TRUE(showsGroundJoint(frame, origin()));
    EXPECT_TRUE(showsGroundJoint(frame, joint(0, GroundBSlot)));
    EXPECT_TRUE(showsGroundJoint(frame, joint(0, GroundGSlot)));
    // Moving joints: a single white circle; the coupler point none, so its links meet in blue.
    for (const int p : {CrankTipSlot, 3, 4, 6})
        EXPECT_TRUE(showsJointCircle(frame, joint(row, p))) << "slot " << p;
    EXPECT_EQ(pixelAt(frame, joint(row, coupler())), Blue);
}

INSTANTIATE_TEST_SUITE_P(
    Linkages, FrameOfLinkage,
    ::testing::Values(LinkageCase{"defaults", defaults, 0}, LinkageCase{"defaults", defaults, 40},
                      LinkageCase{"fullTurn", fullTurn, 0}, LinkageCase{"fullTurn", fullTurn, 200}),
    [](const auto& info) { return std::string(info.param.name) + "_row" + std::to_string(info.param.row); });

TEST_F(Records, CurveClosesAfterAFullTurnOrALateStartAndStaysOpenForAnOscillatingCrank)
{
    open(fullTurn);
    paint();
    // The curve cut off at its point farthest from step 0, so that the closing segment runs
    // across the picture.
    int farthest = 1;
    for (int i = 1; i < model.stepCount; ++i) {
        const QPoint d = joint(i, coupler()) - joint(0, coupler());
        const QPoint f = joint(farthest, coupler()) - joint(0, coupler());
        if (d.x() * d.x() + d.y() * d.y() > f.x() * f.x() + f.y() * f.y())
            farthest = i;
    }
    model.stepCount = farthest + 1;
    model.currentFrame = 1;
    const QPointF last = joint(model.stepCount - 1, coupler());
    const QPointF first = joint(0, coupler());
    ASSERT_GT(std::hypot(last.x() - first.x(), last.y() - first.y()), 40);
    const QPoint middle = ((last + first) / 2).toPoint();
    struct Case {
        int startAngleIndex;
        int startPasses;
        bool closed;
    };
    for (const Case& c : {Case{0, 1, true}, Case{7, 2, true}, Case{0, 2, false}, Case{0, 3, false}}) {
        model.startAngleIndex = c.startAngleIndex;
        model.startPasses = c.startPasses;
        const bool red = containsColour(paint(), QRect(middle - QPoint(1, 1), QSize(3, 3)), Red);
        EXPECT_EQ(red, c.closed) << "start angle index " << c.startAngleIndex << ", passes " << c.startPasses;
    }
}

TEST_F(Records, StepPastTheSolvedStepsShowsTheLastSolvedStep)
{
    open(fullTurn);
    paint();
    model.currentFrame = model.stepCount - 1;
    const QImage last = paint();
    for (const int past :
         {model.stepCount, model.stepCount + 7, MaxSteps - 1, MaxSteps, std::numeric_limits<int>::max()}) {
        model.currentFrame = past;
        EXPECT_EQ(paint(), last) << "currentFrame " << past;
    }
}

TEST_F(Records, NoSolvedStepShowsBackgroundTitleRingsAndPivotOnly)
{
    // c far longer than the rest: dyad 1 closes at no crank angle.
    DimensionSet broken = defaults;
    broken.c = 100;
    open(broken);
    model.currentFrame = 0;
    const QImage frame = paint();
    ASSERT_EQ(model.stepCount, 0);
    EXPECT_TRUE(containsColour(frame, TitleArea, TitleGreen));
    EXPECT_TRUE(showsGroundJoint(frame, origin()));
    // Nothing blue or red beyond the rings of the pivot, B and G.
    std::vector<QRect> rings;
    for (const QPoint centre : {origin(), joint(0, GroundBSlot), joint(0, GroundGSlot)})
        rings.emplace_back(centre - QPoint(9, 9), centre + QPoint(9, 9));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb colour = frame.pixel(x, y) | 0xFF000000u;
            if (colour != Blue && colour != Red)
                continue;
            bool inRing = false;
            for (const QRect& r : rings)
                inRing = inRing || r.contains(x, y);
            ASSERT_TRUE(inRing) << "stray pixel at " << x << "," << y;
        }
}

TEST_F(Records, MovingJointEqualInTheFirstAndLastRowGetsARing)
{
    open(fullTurn);
    paint();
    model.currentFrame = 100;
    // Drawn at step 0 with no joint circle inside, as the joint has moved on.
    EXPECT_LT(outlineDirections(paint(), joint(0, 3), 8), 2);
    model.pointX[MaxSteps - 1][3] = model.pointX[0][3];
    EXPECT_GE(outlineDirections(paint(), joint(0, 3), 8), 3);
}

// --- sweeps, pans and the surface -------------------------------------------------------------

// Where the frame lands after a re-sweep is the sweep's own rule (tests/model); the paint's part is
// to run the sweep a release asked for, once, and to draw the frame it lands on.
TEST_F(Records, PaintRunsTheSweepAReleaseAskedFor)
{
    open(fullTurn);
    paint();
    ASSERT_EQ(model.stepCount, 360);
    model.currentFrame = 90;
    // A step-size release: half a degree now.
    model.stepAngle = 0.5;
    model.recomputeRequested = 1;
    model.savedFrame = model.currentFrame;
    model.savedStepCount = model.stepCount;
    auto swept = std::make_unique<LinkageModel>(model);
    runSweep(*swept);
    const QImage frame = paint();
    EXPECT_EQ(model.stepCount, swept->stepCount);
    EXPECT_EQ(model.currentFrame, swept->currentFrame);
    EXPECT_EQ(model.recomputeRequested, 0);
    EXPECT_NE(model.stepCount, 360);
    EXPECT_TRUE(showsJointCircle(frame, joint(model.currentFrame, CrankTipSlot)));
    EXPECT_EQ(paint(), frame);  // no second sweep
}

TEST_F(Records, PanMovesTheLinkageAndStaysAcrossSweepsOnceThePageWasPressed)
{
    open(defaults);
    paint();
    const QPoint home = origin();
    const QPoint b0 = joint(0, GroundBSlot);

    view.panActive = 1;
    view.panDX = 30;
    view.panDY = -20;
    QImage frame = paint();  // currentFrame is still 0: this paint sweeps too
    EXPECT_EQ(origin(), home + QPoint(30, -20));
    EXPECT_TRUE(showsGroundJoint(frame, home + QPoint(30, -20)));
    EXPECT_TRUE(showsGroundJoint(frame, b0 + QPoint(30, -20)));
    EXPECT_EQ(view.panDX, 0);

    view.panDX = -5;
    view.panDY = 5;
    model.currentFrame = 10;
    model.recomputeRequested = 1;
    frame = paint();
    EXPECT_EQ(origin(), home + QPoint(25, -15)) << "pans add up and outlive the sweep";
    EXPECT_TRUE(showsGroundJoint(frame, home + QPoint(25, -15)));
}

TEST_F(Records, SweepBeforeAnyPressRecentresAndDropsThePendingPan)
{
    open(defaults);
    paint();
    const QPoint home = origin();
    view.originX += 40;  // a pan applied by an earlier frame
    view.panDX = 30;
    view.panDY = 30;
    const QImage frame = paint();
    EXPECT_EQ(origin(), home);
    EXPECT_TRUE(showsGroundJoint(frame, home));
}

TEST_F(Records, FrameCoveringTheCornerMakesTheNextPaintStartAnewAtTheDefaultOrigin)
{
    open(defaults);
    paint();
    const QPoint home = origin();
    model.currentFrame = 5;
    view.panActive = 1;
    // The pivot's ring, 8 pixels round the origin, runs through pixel (0, 0).
    view.panDX = 8 - home.x();
    view.panDY = -home.y();
    const QImage covered = paint();
    EXPECT_EQ(origin(), QPoint(8, 0));
    EXPECT_NE(pixelAt(covered, {0, 0}), White);
    const QImage next = paint();
    EXPECT_EQ(origin(), home);
    EXPECT_TRUE(showsGroundJoint(next, home));
    EXPECT_EQ(pixelAt(next, {0, 0}), White);
}

// --- numbers that cannot all be drawn ----------------------------------------------------------

struct UndrawableCase {
    const char* name;
    DimensionSet dimensions;
    double zoom;
    QPoint pan;
    bool pivotShown;
};

class UndrawableLinkage : public Records, public ::testing::WithParamInterface<UndrawableCase> { };

TEST_P(UndrawableLinkage, DrawsWhatCanBeDrawnAndNothingElse)
{
    const UndrawableCase& c = GetParam();
    open(c.dimensions);
    paint();
    model.currentFrame = model.stepCount > 1 ? 1 : 0;
    view.zoom = c.zoom;
    view.panActive = 1;
    view.panDX = c.pan.x();
    view.panDY = c.pan.y();
    const QImage frame = paint();
    ASSERT_EQ(frame.size(), QSize(480, 480));
    EXPECT_TRUE(containsColour(frame, TitleArea, TitleGreen));
    if (c.pivotShown) {
        EXPECT_TRUE(showsGroundJoint(frame, origin()));
    }
    // Frame after frame, the same numbers draw the same picture.
    EXPECT_EQ(paint(), frame);
}

const double inf = std::numeric_limits<double>::infinity();

DimensionSet with(DimensionSet d, double DimensionSet::*member, double value)
{
    d.*member = value;
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, UndrawableLinkage,
    ::testing::Values(UndrawableCase{"BxInfinite", with(defaults, &DimensionSet::Bx, inf), 1.25, {}, true},
                      UndrawableCase{"GxInfinite", with(defaults, &DimensionSet::Gx, inf), 1.25, {}, true},
                      UndrawableCase{"aInfinite", with(defaults, &DimensionSet::a, inf), 1.25, {}, true},
                      UndrawableCase{"Gx1e300", with(defaults, &DimensionSet::Gx, 1e300), 1.25, {}, true},
                      UndrawableCase{"Bx1e300", with(defaults, &DimensionSet::Bx, 1e300), 1.25, {}, true},
                      UndrawableCase{"BOnJoint1", with(defaults, &DimensionSet::Bx, 0.0), 1.25, {}, true},
                      UndrawableCase{"HugeZoomFarPan", defaults, 1e12, {-4000, 3000}, false},
                      UndrawableCase{"HugeZoomNearPan", fullTurn, 1e6, {20, 20}, true},
                      UndrawableCase{"PanPastIntRange", defaults, 1.25, {2147483000, -2147483000}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the curve's pen -------------------------------------------------------------------------

// The coupler curve alone, drawn through chosen pixels: the coupler point is the only joint, the
// pivot sits in the far corner, and links and joint outlines are drawn in no colour, so every red
// pixel of the frame is the curve pen's.
struct CurvePen : ::testing::Test {
    std::unique_ptr<LinkageModel> model = std::make_unique<LinkageModel>();
    ViewState view;
    DrawingPens pens = DrawingPens::standard();

    // An open curve through the given pixels on a square of the given side, pivot at `origin`.
    QImage draw(const std::vector<QPoint>& pixels, int side, QPoint origin)
    {
        pens.linkPen.setColor(Qt::transparent);
        pens.jointPen.setColor(Qt::transparent);
        LinkageModel& m = *model;
        m.dyadCount = 1;
        m.dyads[1] = Dyad{0, 0, 1, 0.0, 0.0, 1};
        m.stepCount = int(pixels.size());
        m.startAngleIndex = 0;
        m.startPasses = 0;
        m.currentFrame = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Half a pixel in, so that a scale a rounding off one still truncates to the pixel.
            m.pointX[i][1] = pixels[i].x() - origin.x() + 0.5;
            m.pointY[i][1] = -(pixels[i].y() - origin.y() + 0.5);
        }
        view.viewWidth = view.viewHeight = side;
        view.zoom = 1.0;
        view.unitLength = side * 0.3 * 0.025;  // one pixel per model unit
        view.jointRadius = 4.0;
        view.originX = origin.x();
        view.originY = origin.y();
        QImage frame(side, side, QImage::Format_RGB32);
        placeView(view);
        drawFrame(frame, m, view, pens, TitleLine::Hidden);
        return frame;
    }
};

struct PenCase {
    const char* name;
    std::vector<QPoint> pixels;
    std::vector<const char*> covered;  // '#': red, '.': white; from the corner (0, 0)
};

class CurvePenCoverage : public CurvePen, public ::testing::WithParamInterface<PenCase> { };

// The 2-pixel round pen centred on the pixel grid: a pixel is red when its centre lies within one
// pixel of a segment, a centre exactly one pixel away only on the outline's left or top side.
TEST_P(CurvePenCoverage, CoversThePixelsOfTheRoundTwoPixelPen)
{
    const QImage frame = draw(GetParam().pixels, 32, {31, 31});
    const std::vector<const char*>& expected = GetParam().covered;
    for (int y = 0; y < int(expected.size()); ++y) {
        for (int x = 0; expected[std::size_t(y)][x] != '\0'; ++x) {
            const QRgb want = expected[std::size_t(y)][x] == '#' ? Red : White;
            EXPECT_EQ(pixelAt(frame, {x, y}), want) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CurvePenCoverage,
    ::testing::Values(
        // Rows y - 1 and y; the left end reaches one pixel further, on the outline's left side.
        PenCase{"horizontal",
                {{3, 6}, {10, 6}},
                {".............", ".............", ".............", ".............", ".............",
                 "...########..", "..#########..", ".............", "............."}},
        PenCase{"vertical",
                {{6, 3}, {6, 10}},
                {".............", ".............", "......#......", ".....##......", ".....##......",
                 ".....##......", ".....##......", ".....##......", ".....##......", ".....##......",
                 ".....##......", ".............", "............."}},
        // A slope of 1: the run and its two neighbours, and the two outline pixels that face left
        // and up at its start.
        PenCase{"diagonal",
                {{3, 3}, {10, 10}},
                {".............", ".............", "...#.........", "..###........", "...###.......",
                 "....###......", ".....###.....", "......###....", ".......###...", "........###..",
                 ".........##..", ".............", "............."}},
        PenCase{"rising diagonal",
                {{3, 10}, {10, 3}},
                {".............", ".............", "..........#..", ".........##..", "........###..",
                 ".......###...", "......###....", ".....###.....", "....###......", "...###.......",
                 "..###........", ".............", "............."}},
        // Two runs meeting at (10, 3): the union of their bands, the outer corner pixel left out.
        PenCase{"turn",
                {{3, 3}, {10, 3}, {10, 10}},
                {".............", ".............", "...########..", "..#########..", ".........##..",
                 ".........##..", ".........##..", ".........##..", ".........##..", ".........##..",
                 ".........##..", ".............", "............."}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A segment that runs far past the surface is clipped before it is drawn; what shows of it on the
// surface is what the whole segment shows on a surface large enough to hold it.
TEST_F(CurvePen, ClippedSegmentShowsWhatTheWholeSegmentShows)
{
    const std::vector<QPoint> line{{5, 20}, {1005, 310}};
    const QImage clipped = draw(line, 48, {47, 47});
    const QImage whole = draw(line, 1100, {47, 47});
    ASSERT_EQ(pixelAt(clipped, {5, 20}), Red);
    EXPECT_EQ(clipped, whole.copy(0, 0, 48, 48));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
