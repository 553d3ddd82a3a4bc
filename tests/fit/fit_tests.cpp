// The path synthesis: the points a fit accepts, what a fit reports against a fresh sweep of its
// answer, its timing, its determinism per seed, and recovery of points on known coupler curves.
#include "fit/fit_internal.h"
#include "fit/path_fit.h"
#include "model/bounding_box.h"
#include "model/figure.h"
#include "model/kinematics.h"
#include "model/motion.h"
#include "model/pose.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <random>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct ReadingCase {
    const char* what;
    const char* text;
    const char* error;  // empty: accepted
};

TEST(TargetPoints, ReadsTheCsvOrNamesTheFirstThingWrong)
{
    const ReadingCase cases[] = {
        {"free timing", "x,y\n0,0\n1,0\n1,1\n", ""},
        {"prescribed timing, blanks and CRLF", "x,y,crank_deg\r\n0,0,0\r\n\r\n 1 , 0 ,90\r\n1,1,180\r\n", ""},
        {"comment lines before and after the header",
         "# ellipse, 3 points\n#\nx,y\n# from the table\n0,0\n1,0\n  # mid\n1,1\n", ""},
        {"a number after a comment mark is not a point", "x,y\n0,0\n1,0\n1,1\n2,#2\n",
         "line 5: \"#2\" is not a number"},
        {"collinear points", "x,y\n20,20\n20,25\n20,30\n", ""},
        {"no header", "0,0\n1,0\n1,1\n", "line 1: the header must be x,y or x,y,crank_deg, not \"0,0\""},
        {"empty", "", "no points: the header x,y and one point a line are expected"},
        {"two points", "x,y\n0,0\n1,0\n", "2 points: a fit needs at least 3"},
        {"a word", "x,y\n0,0\n1,zero\n1,1\n", "line 3: \"zero\" is not a number"},
        {"a comma decimal", "x,y\n0,0\n1,0\n1,5,1\n", "line 4: two numbers expected, not \"1,5,1\""},
        {"missing angle", "x,y,crank_deg\n0,0,0\n1,0\n1,1,2\n",
         "line 3: three numbers expected, not \"1,0\""},
        {"nan", "x,y\n0,0\nnan,0\n1,1\n", "point 2 is not a finite number"},
        {"infinite angle", "x,y,crank_deg\n0,0,0\n1,0,inf\n1,1,2\n",
         "point 2: its crank angle is not a finite number"},
        {"repeated point", "x,y\n0,0\n1,0\n1,0\n2,2\n", "points 2 and 3 are the same point"},
        {"all in one place", "x,y\n3,3\n3,3\n3,3\n3,3\n",
         "all 4 points are the same point: there is no path to fit"},
        {"a return to an earlier point", "x,y\n1,1\n2,2\n1,1\n", ""},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::TargetPointsReading reading = fit::readTargetPoints(c.text);
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(reading.targets.has_value(), std::string(c.error).empty());
    }
    std::string many = "x,y\n";
    for (int k = 0; k <= fit::MaxTargetPoints; ++k)
        many += std::to_string(k) + ",0\n";
    EXPECT_EQ(fit::readTargetPoints(many).error, "more than 2000 points");
    const fit::TargetPoints same{{{2, 2}, {2, 2}, {3, 3}}, {}};
    EXPECT_EQ(fit::checkTargetPoints(same), "points 1 and 2 are the same point");
    const fit::TargetPoints huge{{{-1e308, 0}, {1e308, 0}, {0, 1}}, {}};
    EXPECT_EQ(fit::checkTargetPoints(huge), "the points lie too far apart to measure");
    EXPECT_EQ(fit::checkTargetPoints({{{0, 0}, {inf, 0}, {0, 1}}, {}}), "point 2 is not a finite number");
    EXPECT_EQ(fit::checkTargetPoints({{{0, 0}, {1, nan}, {0, 1}}, {}}), "point 2 is not a finite number");
}

// The drawn curve of a linkage swept as the animation sweeps it at the judging step size.
std::unique_ptr<LinkageModel> drawn(const DimensionSet& dimensions, const InputSketch& sketch, int position)
{
    auto model = std::make_unique<LinkageModel>();
    assembleModel(*model, dimensions, sketch);
    openMotion(*model, position);
    runSweep(*model);
    return model;
}

// Each point's distance to the polyline of the drawn rows, measured here with std::hypot and the
// segment's own parameter, apart from the fit's code.
double largestDistance(const fit::FitResult& result, const std::vector<fit::TargetPoint>& points)
{
    auto model = drawn(result.dimensions, result.clicks, fit::JudgingStepPosition);
    double worst = 0;
    for (const fit::TargetPoint& p : points) {
        double best = inf;
        for (int row = 0; row + 1 < model->stepCount; ++row) {
            const double ax = model->pointX[row][CouplerPointSlot] + result.originX;
            const double ay = model->pointY[row][CouplerPointSlot] + result.originY;
            const double bx = model->pointX[row + 1][CouplerPointSlot] + result.originX;
            const double by = model->pointY[row + 1][CouplerPointSlot] + result.originY;
            const double length = std::hypot(bx - ax, by - ay);
            double t = length > 0 ? ((p.x - ax) * (bx - ax) + (p.y - ay) * (by - ay)) / (length * length) : 0;
            t = std::min(1.0, std::max(0.0, t));
            best = std::min(best, std::hypot(ax + t * (bx - ax) - p.x, ay + t * (by - ay) - p.y));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// Points on the coupler curve of a full-turn linkage at the given crank angles, moved and scaled.
fit::TargetPoints onCurve(const DimensionSet& d, const StephensonBranches& branches,
                          std::vector<double> degrees, double scale, double moveX, double moveY)
{
    fit::TargetPoints targets;
    for (double angle : degrees) {
        Pose pose{};
        EXPECT_TRUE(solvePose(d, branches, angle * std::numbers::pi / 180, pose));
        targets.points.push_back(
            {pose.x[CouplerPointSlot] * scale + moveX, pose.y[CouplerPointSlot] * scale + moveY});
    }
    return targets;
}

// Member order is the input page's: a, Bx, f, g, h, i, By, c, b, d, e, Gx, Gy.
constexpr DimensionSet FullTurn{1, 4, 4, 4, 3, 3, 0, 4, 3, 2, 3, 6, 2};

// How close a fit of a few starts comes to points a linkage reaches exactly: the goal's 1e-3 of
// the span. The polish ends on the poses within 1e-9 of it; what remains is the drawn polyline's
// chords between the rows, which pass inside the true curve.
constexpr double RecoveredFraction = 1e-3;

// Recovery asks only that the curve pass the points: the source linkages need not meet a
// designer's requirements.
fit::FitSettings quick(std::uint64_t seed, int starts)
{
    fit::FitSettings settings;
    settings.seed = seed;
    settings.maxStarts = starts;
    settings.timeLimit = 60;  // a bound for a stuck machine; the starts end sooner
    settings.requirements = fit::Requirements::relaxed();
    return settings;
}

// Everything an answer promises as the program will use it.
void expectSoundAnswer(const fit::FitResult& result, const fit::TargetPoints& targets)
{
    ASSERT_TRUE(result.found);
    const double span = fit::pointSpan(targets.points);
    // The reported error is the drawn curve's, measured again here.
    EXPECT_NEAR(result.errorMax, largestDistance(result, targets.points), 1e-9 * span);
    EXPECT_LE(result.errorRms, result.errorMax);
    // It assembles, sweeps 100 rows at the opening step size, and no link is degenerate.
    EXPECT_GE(drawn(result.dimensions, result.clicks, OpeningStepPosition)->stepCount, 100);
    const DimensionSet& d = result.dimensions;
    for (double length : {d.a, d.b, d.c, d.d, d.e, d.f, d.g, d.h, d.i})
        EXPECT_GE(length, fit::MinLinkFraction * span);
    // The clicks lie in the sketch area and carry the branches.
    EXPECT_EQ(result.clicks.clickCount, 8);
    for (int joint = 1; joint <= 8; ++joint) {
        EXPECT_GE(result.clicks.clickX[joint], 0);
        EXPECT_LE(result.clicks.clickX[joint], fit::FitSketchSize);
        EXPECT_GE(result.clicks.clickY[joint], 0);
        EXPECT_LE(result.clicks.clickY[joint], fit::FitSketchSize);
    }
}

struct RecoveryCase {
    const char* what;
    StephensonBranches branches;
    std::vector<double> degrees;
    double scale, moveX, moveY;
    std::uint64_t seed;
};

TEST(Fit, RecoversPointsOnKnownCouplerCurves)
{
    const RecoveryCase cases[] = {
        {"five points, unit scale", {1, 1, 1, 1}, {0, 60, 130, 200, 290}, 1, 0, 0, 1},
        {"the same points, small and far away", {1, 1, 1, 1}, {0, 60, 130, 200, 290}, 0.01, 500, -300, 2},
        {"four points, large", {1, 1, -1, 1}, {0, 90, 180, 270}, 100, -1e4, 2e4, 3},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::TargetPoints targets = onCurve(FullTurn, c.branches, c.degrees, c.scale, c.moveX, c.moveY);
        const fit::FitResult result = fit::fitPoints(targets, quick(c.seed, 16));
        expectSoundAnswer(result, targets);
        EXPECT_LE(result.errorMax, RecoveredFraction * fit::pointSpan(targets.points));
        // Exact points are reached, so the fit ends there and not on its budget.
        EXPECT_EQ(fit::stopName(result.stopped), fit::stopName(fit::FitStop::Converged));
    }
}

// Most clicked linkages rock: the crank turns to and fro, and at each limit position a dyad
// carries on on its other branch, so the drawn curve joins pieces on different branches. Points
// taken along such a curve, as a user would trace it, are a fair target.
TEST(Fit, RecoversPointsAlongARockersToAndFro)
{
    // Clicks whose curve no full-turn linkage was found to pass through in a minute's search.
    const InputSketch sketch{
        8, {0, 278, 287, 135, 195, 42, 26, 179, 234}, {0, 206, 288, 111, 200, 236, 310, 99, 255}, 372};
    auto source = drawn(dimensionsFromSketch(sketch), sketch, OpeningStepPosition);
    ASSERT_GE(source->stepCount, 100);
    // The points below lie on both sides of a limit position.
    const KinematicsSummary motion = analyseKinematics(*source).summary;
    ASSERT_EQ(motion.crank, CrankMotion::Rocker);
    ASSERT_FALSE(motion.limitRows.empty());
    ASSERT_LT(motion.limitRows.front(), 7 * (source->stepCount - 1) / 8);
    fit::TargetPoints targets;
    for (int k = 0; k < 8; ++k) {
        const int row = k * (source->stepCount - 1) / 8;
        targets.points.push_back({source->pointX[row][CouplerPointSlot] * 1.5 + 70,
                                  source->pointY[row][CouplerPointSlot] * 1.5 + 566});
    }
    const fit::FitResult result = fit::fitPoints(targets, quick(5, 64));
    expectSoundAnswer(result, targets);
    EXPECT_LE(result.errorMax, RecoveredFraction * fit::pointSpan(targets.points));
}

TEST(Fit, PrescribedTimingPutsThePointsAtTheirCrankAngles)
{
    fit::TargetPoints targets = onCurve(FullTurn, {1, 1, 1, 1}, {30, 75, 140, 230, 300}, 1, 2, 3);
    for (double degrees : {30, 75, 140, 230, 300})
        targets.crankDegrees.push_back(degrees - 30);
    const fit::FitResult result = fit::fitPoints(targets, quick(4, 64));
    expectSoundAnswer(result, targets);
    const double span = fit::pointSpan(targets.points);
    ASSERT_LE(result.errorMax, RecoveredFraction * span);
    // Each point is reached by the drawn rows at its own crank angle after the first point's.
    auto model = drawn(result.dimensions, result.clicks, fit::JudgingStepPosition);
    std::vector<double> reached;
    for (const fit::TargetPoint& p : targets.points) {
        int nearest = 0;
        double best = inf;
        for (int row = 0; row < model->stepCount; ++row) {
            const double d = std::hypot(model->pointX[row][CouplerPointSlot] + result.originX - p.x,
                                        model->pointY[row][CouplerPointSlot] + result.originY - p.y);
            if (d < best) {
                best = d;
                nearest = row;
            }
        }
        reached.push_back(
            std::atan2(model->pointY[nearest][CrankTipSlot], model->pointX[nearest][CrankTipSlot]) * 180
            / std::numbers::pi);
    }
    for (std::size_t k = 1; k < reached.size(); ++k) {
        const double turned = std::remainder(reached[k] - reached[0] - targets.crankDegrees[k], 360.0);
        EXPECT_NEAR(turned, 0.0, 2.0) << "point " << k + 1;
    }
}

TEST(Fit, SameSeedGivesTheSameAnswerBitForBitOnAnyThreadCount)
{
    const fit::TargetPoints targets{{{0, 0}, {3, 1}, {5, 4}, {4, 7}, {1, 6}, {-1, 3}, {0.5, 1.5}}, {}};
    fit::FitSettings one = quick(7, 4);
    fit::FitSettings two = quick(7, 4);
    two.threads = 2;
    const fit::FitResult first = fit::fitPoints(targets, one);
    const fit::FitResult second = fit::fitPoints(targets, two);
    expectSoundAnswer(first, targets);
    EXPECT_EQ(std::memcmp(&first.dimensions, &second.dimensions, sizeof(DimensionSet)), 0);
    EXPECT_EQ(first.originX, second.originX);
    EXPECT_EQ(first.originY, second.originY);
    EXPECT_EQ(first.errorMax, second.errorMax);
    EXPECT_EQ(first.evaluations, second.evaluations);
    const fit::FitResult other = fit::fitPoints(targets, quick(8, 4));
    EXPECT_NE(std::memcmp(&first.dimensions, &other.dimensions, sizeof(DimensionSet)), 0);
}

TEST(Fit, StopsWhenToldAndWithinItsTimeLimit)
{
    const fit::TargetPoints targets{
        {{0, 0}, {3, 1}, {5, 4}, {4, 7}, {1, 6}, {-1, 3}, {0.5, 1.5}, {2, 2}, {3, 3}}, {}};
    std::atomic<bool> stop{true};
    fit::FitSettings settings = quick(1, 1000);
    settings.stop = &stop;
    fit::FitResult result = fit::fitPoints(targets, settings);
    EXPECT_EQ(result.stopped, fit::FitStop::Stopped);
    EXPECT_FALSE(result.found);  // stopped before a start finished

    settings.stop = nullptr;
    settings.timeLimit = 0.2;
    int reports = 0;
    settings.progress = [&](const fit::FitProgress& progress) {
        ++reports;
        EXPECT_EQ(progress.timeLimit, 0.2);
    };
    result = fit::fitPoints(targets, settings);
    EXPECT_EQ(result.stopped, fit::FitStop::TimeLimit);
    EXPECT_LT(result.seconds, 5.0);  // one start under way when time runs out, not a thousand
    EXPECT_GE(reports, 1);
}

// ---- A designer's requirements and several answers ----

// The 18-point closed curve of a published path-synthesis benchmark: no linkage passes it exactly.
const fit::TargetPoints PublishedCurve{{{0.5, 1.1},
                                        {0.4, 1.1},
                                        {0.3, 1.1},
                                        {0.2, 1.0},
                                        {0.1, 0.9},
                                        {0.05, 0.75},
                                        {0.02, 0.6},
                                        {0, 0.5},
                                        {0, 0.4},
                                        {0.03, 0.3},
                                        {0.1, 0.25},
                                        {0.15, 0.2},
                                        {0.2, 0.3},
                                        {0.3, 0.4},
                                        {0.4, 0.5},
                                        {0.5, 0.7},
                                        {0.6, 0.9},
                                        {0.6, 1.0}},
                                       {}};

// An answer's motion measured here from a fresh sweep: the kinematics summary for the crank and
// the transmission angles, the joints' bounding box for the size.
struct Measured {
    CrankMotion crank;
    double transmission;
    double size;
};

Measured measuredApart(const fit::FitAnswer& answer, const std::vector<fit::TargetPoint>& points)
{
    auto model = drawn(answer.dimensions, answer.clicks, fit::JudgingStepPosition);
    const KinematicsSummary summary = analyseKinematics(*model).summary;
    const double transmission = std::min(
        {summary.mu3Min.value, 180 - summary.mu3Max.value, summary.mu6Min.value, 180 - summary.mu6Max.value});
    BoundingBox joints;
    for (int row = 0; row < model->stepCount; ++row)
        for (int joint = 1; joint <= JointCount; ++joint)
            joints.add(jointX(*model, row, joint), jointY(*model, row, joint));
    return {summary.crank, transmission, joints.diagonal() / fit::pointBox(points).diagonal()};
}

TEST(FitRequirements, EveryAnswerIsMeasuredAsASweepShowsItAndRankedByTheRequirementsFirst)
{
    fit::FitSettings settings = quick(3, 12);
    settings.requirements = {};
    settings.answers = 4;
    const fit::FitResult result = fit::fitPoints(PublishedCurve, settings);
    ASSERT_TRUE(result.found);
    ASSERT_FALSE(result.answers.empty());
    ASSERT_LE(result.answers.size(), 4u);
    const fit::Requirements asked;
    const double span = fit::pointSpan(PublishedCurve.points);
    // The top-level fields repeat the first answer.
    EXPECT_EQ(std::memcmp(&result.dimensions, &result.answers[0].dimensions, sizeof(DimensionSet)), 0);
    EXPECT_EQ(result.errorMax, result.answers[0].errorMax);
    for (std::size_t k = 0; k < result.answers.size(); ++k) {
        SCOPED_TRACE("answer " + std::to_string(k + 1));
        const fit::FitAnswer& answer = result.answers[k];
        const Measured apart = measuredApart(answer, PublishedCurve.points);
        EXPECT_EQ(answer.crank, apart.crank);
        EXPECT_NEAR(answer.transmissionMinDeg, apart.transmission, 1e-9);
        EXPECT_NEAR(answer.size, apart.size, 1e-9);
        EXPECT_NEAR(answer.errorMax,
                    fit::distanceToDrawnCurve(PublishedCurve.points, answer.dimensions, answer.clicks,
                                              answer.originX, answer.originY)
                        .max,
                    1e-12);
        const bool meetsApart = apart.crank == CrankMotion::FullTurn
            && apart.transmission >= asked.minTransmissionDeg && apart.size <= asked.maxSize
            && answer.inOrder;
        EXPECT_EQ(answer.meets(), meetsApart);
        for (const fit::Miss& miss : answer.misses)
            EXPECT_GT(miss.by, 0) << fit::requirementName(miss.kind);
        if (k > 0) {
            const fit::FitAnswer& before = result.answers[k - 1];
            // Those that meet every requirement first, each group closest first.
            EXPECT_TRUE(before.meets() > answer.meets()
                        || (before.meets() == answer.meets() && before.errorMax <= answer.errorMax));
        }
        // Distinct from every answer ranked before it.
        for (std::size_t j = 0; j < k; ++j) {
            const fit::FitAnswer& other = result.answers[j];
            double apartMost = std::max(std::abs(answer.originX - other.originX),
                                        std::abs(answer.originY - other.originY));
            for (const DimensionName& name : DimensionNames)
                apartMost = std::max(apartMost,
                                     std::abs(answer.dimensions.*name.value - other.dimensions.*name.value));
            EXPECT_TRUE(apartMost > fit::DistinctFraction * span
                        || branchesFromSketch(answer.clicks) != branchesFromSketch(other.clicks));
        }
    }
    // The search keeps to the requirements: its best answer meets them all.
    EXPECT_TRUE(result.answers[0].meets());
}

struct MissCase {
    const char* what;
    fit::Requirements requirements;
    const char* missed;  // the requirement the linkage below misses; empty: none
};

// A clicked linkage whose crank turns fully, found among random clicks, and points along its
// drawn curve in the order the crank passes them.
struct ClickedFullTurn {
    InputSketch sketch;
    DimensionSet dimensions;
    fit::TargetPoints targets;
};

ClickedFullTurn clickedFullTurn()
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> pixel(20, 352);
    auto model = std::make_unique<LinkageModel>();
    for (;;) {
        ClickedFullTurn linkage{};
        linkage.sketch.clickCount = 8;
        linkage.sketch.inputAreaSize = 372;
        for (int joint = 1; joint <= 8; ++joint) {
            linkage.sketch.clickX[joint] = pixel(random);
            linkage.sketch.clickY[joint] = pixel(random);
        }
        linkage.dimensions = dimensionsFromSketch(linkage.sketch);
        sweepLinkage(*model, linkage.dimensions, linkage.sketch, fit::JudgingStepPosition);
        if (model->stepCount < 100 || analyseKinematics(*model).summary.crank != CrankMotion::FullTurn)
            continue;
        for (int k = 0; k < 6; ++k) {
            const int row = k * (model->stepCount - 1) / 6;
            linkage.targets.points.push_back(
                {model->pointX[row][CouplerPointSlot], model->pointY[row][CouplerPointSlot]});
        }
        return linkage;
    }
}

TEST(FitRequirements, AnAnswerSaysWhichRequirementItMissesAndByHowMuch)
{
    const ClickedFullTurn linkage = clickedFullTurn();
    const fit::TargetPoints& targets = linkage.targets;
    const auto measure
        = [&](const std::vector<fit::TargetPoint>& points, const fit::Requirements& requirements) {
              return fit::measureAnswer(points, linkage.dimensions, linkage.sketch, 0, 0, requirements);
          };
    const fit::FitAnswer own = measure(targets.points, fit::Requirements::relaxed());
    ASSERT_EQ(own.crank, CrankMotion::FullTurn);
    ASSERT_TRUE(own.inOrder);
    const auto with = [](double transmission, double size, fit::OrderRequirement order) {
        fit::Requirements r;
        r.minTransmissionDeg = transmission;
        r.maxSize = size;
        r.order = order;
        return r;
    };
    const MissCase cases[] = {
        {"its own figures", with(own.transmissionMinDeg, own.size, fit::OrderRequirement::Given), ""},
        {"a degree more of transmission",
         with(own.transmissionMinDeg + 1, own.size, fit::OrderRequirement::Given), "transmission"},
        {"a tenth smaller", with(own.transmissionMinDeg, own.size - 0.1, fit::OrderRequirement::Given),
         "size"},
    };
    // What an answer misses of other requirements, judged again from what was measured of it,
    // is what measuring it anew against them says.
    const auto expectJudgedAgainAlike = [](const fit::FitAnswer& measured, const fit::FitAnswer& anew,
                                           const fit::Requirements& requirements) {
        const std::vector<fit::Miss> again = fit::missesOf(measured, requirements);
        ASSERT_EQ(again.size(), anew.misses.size());
        for (std::size_t k = 0; k < again.size(); ++k) {
            EXPECT_EQ(again[k].kind, anew.misses[k].kind);
            EXPECT_EQ(again[k].by, anew.misses[k].by);
        }
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::FitAnswer answer = measure(targets.points, c.requirements);
        expectJudgedAgainAlike(own, answer, c.requirements);
        if (*c.missed == 0) {
            EXPECT_TRUE(answer.meets());
            continue;
        }
        ASSERT_EQ(answer.misses.size(), 1u);
        EXPECT_EQ(fit::requirementName(answer.misses[0].kind), c.missed);
        EXPECT_NEAR(answer.misses[0].by, std::string(c.missed) == "size" ? 0.1 : 1.0, 1e-9);
    }
    // The same points out of order.
    fit::TargetPoints shuffled = targets;
    std::swap(shuffled.points[1], shuffled.points[3]);
    fit::Requirements orderOnly = fit::Requirements::relaxed();
    orderOnly.order = fit::OrderRequirement::Given;
    const fit::FitAnswer outOfOrder = measure(shuffled.points, orderOnly);
    EXPECT_FALSE(outOfOrder.inOrder);
    ASSERT_EQ(outOfOrder.misses.size(), 1u);
    EXPECT_EQ(outOfOrder.misses[0].kind, fit::Requirement::Order);
    EXPECT_EQ(fit::requirementName(outOfOrder.misses[0].kind), "order");
    const fit::FitAnswer unasked = measure(shuffled.points, fit::Requirements::relaxed());
    EXPECT_TRUE(unasked.meets());
    expectJudgedAgainAlike(unasked, outOfOrder, orderOnly);
    // Everything asked at once: crank and order as the linkage is, transmission and size beyond it.
    const fit::Requirements strict{fit::CrankRequirement::FullTurn, own.transmissionMinDeg + 3, 1,
                                   fit::OrderRequirement::Given};
    expectJudgedAgainAlike(unasked, measure(shuffled.points, strict), strict);
}

// An answer keeps what a picture draws of it from the sweep that measured it: the figure a fresh
// sweep of its linkage gives, and every joint of each curve row moved by joint 1's place. On a
// curve that closes and on one that does not, each of random clicks from a fixed seed.
TEST(FitRequirements, AnAnswerKeepsTheFigureOfItsSweep)
{
    const std::vector<fit::TargetPoint> points{{0, 0}, {1, 0}, {1, 1}};
    const double originX = 12.5, originY = -40.25;
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> pixel(20, 352);
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "closed" : "open");
        InputSketch sketch{};
        DimensionSet dimensions{};
        std::unique_ptr<LinkageModel> model;
        do {
            sketch.clickCount = JointCount;
            sketch.inputAreaSize = fit::FitSketchSize;
            for (int joint = 1; joint <= JointCount; ++joint) {
                sketch.clickX[joint] = pixel(random);
                sketch.clickY[joint] = pixel(random);
            }
            dimensions = dimensionsFromSketch(sketch);
            model = drawn(dimensions, sketch, fit::JudgingStepPosition);
        } while (solvedSteps(*model) < 100 || curveClosed(*model) != closes);

        const fit::FitAnswer answer = fit::measureAnswer(points, dimensions, sketch, originX, originY, {});
        const LinkageFigure expected = linkageFigure(*model);
        const LinkageFigure& kept = answer.figure.figure;
        EXPECT_EQ(kept.curveCloses, closes);
        EXPECT_EQ(kept.curveRows, solvedSteps(*model));
        EXPECT_EQ(kept.couplerSlot, expected.couplerSlot);
        EXPECT_EQ(kept.ground, expected.ground);
        ASSERT_EQ(kept.linkCount, expected.linkCount);
        for (std::size_t k = 0; k < static_cast<std::size_t>(kept.linkCount); ++k) {
            EXPECT_EQ(kept.links[k].from, expected.links[k].from);
            EXPECT_EQ(kept.links[k].to, expected.links[k].to);
        }
        ASSERT_EQ(answer.figure.rows.size(), static_cast<std::size_t>(solvedSteps(*model)));
        for (int row = 0; row < solvedSteps(*model); ++row)
            for (int slot = 0; slot < JointCount; ++slot) {
                const fit::AnswerFigure::Row& keptRow = answer.figure.rows[static_cast<std::size_t>(row)];
                ASSERT_EQ(keptRow.x[static_cast<std::size_t>(slot)], model->pointX[row][slot] + originX);
                ASSERT_EQ(keptRow.y[static_cast<std::size_t>(slot)], model->pointY[row][slot] + originY);
            }
    }
}

// Prescribed crank angles out of order fix an order of their own: such points cannot be asked the
// order given, and only the order of what was asked changes.
TEST(FitRequirements, PointsAreAskedOnlyWhatTheyCanMeet)
{
    const std::vector<fit::TargetPoint> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct {
        const char* what;
        std::vector<double> crankDegrees;
        bool orderCanBeAsked;
    } const cases[] = {
        {"free timing", {}, true},
        {"angles in order", {0, 90, 180, 270}, true},
        {"angles out of order", {0, 180, 90, 270}, false},
    };
    fit::Requirements asked;
    asked.crank = fit::CrankRequirement::Any;
    asked.minTransmissionDeg = 12;
    asked.maxSize = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fit::TargetPoints targets{square, c.crankDegrees};
        EXPECT_EQ(fit::orderCanBeAsked(targets), c.orderCanBeAsked);
        for (const fit::OrderRequirement order : {fit::OrderRequirement::Given, fit::OrderRequirement::Any}) {
            asked.order = order;
            const fit::Requirements held = fit::requirementsFor(targets, asked);
            EXPECT_EQ(held.order, c.orderCanBeAsked ? order : fit::OrderRequirement::Any);
            EXPECT_EQ(held.crank, asked.crank);
            EXPECT_EQ(held.minTransmissionDeg, asked.minTransmissionDeg);
            EXPECT_EQ(held.maxSize, asked.maxSize);
        }
    }
}

struct OrderCase {
    const char* what;
    std::vector<double> turns;  // each point's place on a circle, in turns from its start
    double noise;               // of the radius, off the circle
    bool inOrder;
};

TEST(FitRequirements, PointsInOrderRunOneWayRoundWithinOneRound)
{
    std::vector<double> dense, denseBack, twice;
    for (int k = 0; k < 400; ++k) {
        dense.push_back(0.1 + k / 400.0);
        denseBack.push_back(0.7 - k / 400.0);
    }
    for (int k = 0; k < 12; ++k)
        twice.push_back(k / 6.0);
    const OrderCase cases[] = {
        {"three points", {0, 0.3, 0.6}, 0, true},
        {"three points the other way", {0, 0.6, 0.3}, 0, true},
        {"two rounds", twice, 0, false},
        {"a step back", {0, 0.2, 0.4, 0.3, 0.6}, 0, false},
        {"a dense noisy trace round once", dense, 0.004, true},
        {"the same trace backwards", denseBack, 0.004, true},
    };
    std::vector<fit::TargetPoint> circle;
    for (int row = 0; row < 720; ++row)
        circle.push_back({std::cos(row * std::numbers::pi / 360), std::sin(row * std::numbers::pi / 360)});
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fit::TargetPoint> points;
        for (std::size_t k = 0; k < c.turns.size(); ++k) {
            const double radius = 1 + c.noise * (k % 2 ? 1 : -1);
            points.push_back({radius * std::cos(2 * std::numbers::pi * c.turns[k]),
                              radius * std::sin(2 * std::numbers::pi * c.turns[k])});
        }
        const double beyond = fit::roundsBeyondOne(points, circle);
        EXPECT_EQ(beyond == 0, c.inOrder) << beyond;
    }
}

struct CrossingCase {
    const char* what;
    std::vector<double> turns;  // each point's place along a figure-eight, in turns from its crossing
    double beside;              // the first point moved off its own pass onto the line of the other
    double farthest;            // the sixth point moved off the curve
    bool inOrder;
};

TEST(FitRequirements, PointsAtASelfCrossingMayBeTakenOnEitherPassWithinTheLargestDistance)
{
    // A figure-eight passes its crossing twice: a point there is as near one pass as the other,
    // and its nearest segment alone would put it on the pass the order comes to half a round
    // later. A pass within the largest distance of any point from the curve will do.
    const auto turns = [](double first, double step, int count) {
        std::vector<double> places;
        for (int k = 0; k < count; ++k)
            places.push_back(first + step * k);
        return places;
    };
    const std::vector<double> once = turns(0, 1.0 / 30, 30);
    std::vector<double> backLobe = turns(1.0 / 30, 1.0 / 30, 14);
    for (double t : turns(29.0 / 30, -1.0 / 30, 14))
        backLobe.push_back(t);
    const CrossingCase cases[] = {
        {"once round, on the crossing at its start and half way", once, 0, 0, true},
        {"the first point beside the crossing, nearer the other pass", once, 0.01, 0, false},
        {"the same, another point farther off the curve", once, 0.01, 0.03, true},
        {"twice round", turns(0, 1.0 / 15, 30), 0, 0, false},
        {"the second lobe run backwards", backLobe, 0, 0, false},
    };
    const auto eight = [](double t) {
        return fit::TargetPoint{std::sin(2 * std::numbers::pi * t), 0.5 * std::sin(4 * std::numbers::pi * t)};
    };
    std::vector<fit::TargetPoint> curve;
    for (int row = 0; row < 720; ++row)
        curve.push_back(eight(row / 720.0));
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fit::TargetPoint> points;
        for (double t : c.turns)
            points.push_back(eight(t));
        // Off the pass it is on at the start (heading (1, 1)), onto the line of the other (heading
        // (-1, 1)).
        points[0].x += c.beside / std::numbers::sqrt2;
        points[0].y -= c.beside / std::numbers::sqrt2;
        points[5].y += c.farthest;
        const double beyond = fit::roundsBeyondOne(points, curve);
        EXPECT_EQ(beyond == 0, c.inOrder) << beyond;
    }
}

TEST(FitStart, PointsOnASelfCrossingCurveAreHeldOnThePassesThatRunInOrder)
{
    // A full-turn linkage whose coupler point traces a limacon with an inner loop (found by the
    // fit, within 1e-4 of the span), and thirty points of the limacon: the eleventh and the
    // twenty-first lie on its crossing. Started on the linkage, as from an atlas entry, a start
    // that held each point at its nearest sample would hold one of those two on the pass half a
    // round out of order, and the polish would pull the curve off the points to keep the order.
    constexpr DimensionSet Limacon{0.599995552, -0.0403226106, 0.322484108,  2.44152617,  2.44864159,
                                   2.36363538,  0.0486603119,  0.297227848,  0.499678676, 2.80195681,
                                   2.89442812,  0.021172801,   -0.0169402374};
    const double originX = 0.00301508249, originY = -0.137085047;
    fit::TargetPoints targets;
    for (int k = 0; k < 30; ++k) {
        const double t = 2 * std::numbers::pi * k / 30;
        targets.points.push_back({(0.5 + std::cos(t)) * std::cos(t), (0.5 + std::cos(t)) * std::sin(t)});
    }
    const fit::Requirements asked = fit::requirementsFor(targets, fit::Requirements{});
    ASSERT_EQ(asked.order, fit::OrderRequirement::Given);
    const fit::detail::Problem problem = fit::detail::problemOf(targets, asked);
    fit::detail::AtlasStart start;
    start.branches = {1, -1, -1, 1};
    for (int v = 0; v < DimensionCount; ++v)
        start.x.push_back(Limacon.*DimensionNames[v].value / problem.span);
    start.x.push_back((originX - problem.centreX) / problem.span);
    start.x.push_back((originY - problem.centreY) / problem.span);
    fit::detail::RunControl control;
    control.deadline = fit::detail::Clock::now() + std::chrono::minutes(5);
    const fit::detail::StartResult result = fit::detail::runStart(problem, 1, 0, control, &start);
    EXPECT_LT(result.worstPoint, 1e-3);
    const std::optional<fit::detail::JudgedAnswer> judged
        = fit::detail::judgeAnswer(problem, targets.points, result);
    ASSERT_TRUE(judged.has_value());
    const fit::detail::Answer& a = judged->answer;
    const fit::FitAnswer answer
        = fit::measureAnswer(targets.points, a.dimensions, judged->clicks, a.originX, a.originY, asked);
    EXPECT_TRUE(answer.meets()) << answer.errorMax;
}

TEST(FitRequirements, ATraceOfManyPointsIsFittedAndJudgedOnEveryPoint)
{
    // 600 points along a full-turn curve, as a traced path: the search works on a few standing for
    // them, and every one of them judges the answer.
    std::vector<double> degrees;
    for (int k = 0; k < 600; ++k)
        degrees.push_back(k * 0.6);
    const fit::TargetPoints trace = onCurve(FullTurn, {1, 1, 1, 1}, degrees, 1, 0, 0);
    fit::FitSettings settings = quick(2, 24);
    const fit::FitResult result = fit::fitPoints(trace, settings);
    expectSoundAnswer(result, trace);
    EXPECT_LE(result.errorRms, 1e-2 * fit::pointSpan(trace.points));
}

struct SettleCase {
    const char* what;
    std::vector<double> worst;  // each start's measure in turn
    int settledAt;              // 0: not settled
};

TEST(FitRequirements, AnApproximateFitSettlesOnceItsStartsStopImproving)
{
    using Rule = fit::detail::SettleRule;
    const auto starts = [](int count, auto measure) {
        std::vector<double> worst;
        for (int k = 0; k < count; ++k)
            worst.push_back(measure(k));
        return worst;
    };
    const SettleCase cases[] = {
        {"the best first", starts(60, [](int k) { return k == 0 ? 1.0 : 2.0; }), Rule::StartsBeforeSettling},
        {"better every start", starts(100, [](int k) { return std::pow(0.9, k); }), 0},
        {"the best at start 30", starts(90, [](int k) { return k < 30 ? 1.0 - 0.03 * k : 1.0; }), 60},
        {"gains under the fraction count for nothing", starts(60, [](int k) { return 1.0 - 1e-3 * k; }),
         Rule::StartsBeforeSettling},
        {"no answer yet", starts(60, [](int) { return inf; }), 0},
        {"the first answer late", starts(150, [](int k) { return k < 50 ? inf : 1.0; }), 102},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rule rule;
        for (double worst : c.worst)
            rule.add(worst);
        EXPECT_EQ(rule.settledAt(), c.settledAt > static_cast<int>(c.worst.size()) ? 0 : c.settledAt);
    }
}

TEST(FitRequirements, AnApproximateFitEndsSettledBeforeItsBudget)
{
    // Nine scattered points that no linkage meeting the default requirements passes exactly.
    const fit::TargetPoints scattered{
        {{0, 0}, {3, 1}, {5, 4}, {4, 7}, {1, 6}, {-1, 3}, {0.5, 1.5}, {2, 2}, {3, 3}}, {}};
    fit::FitSettings settings = quick(1, fit::MaxStarts);
    settings.requirements = {};
    settings.timeLimit = 600;  // a sanitizer build runs the starts many times slower
    const fit::FitResult result = fit::fitPoints(scattered, settings);
    ASSERT_TRUE(result.found);
    EXPECT_EQ(fit::stopName(result.stopped), "settled");
    EXPECT_GE(result.starts, fit::detail::SettleRule::StartsBeforeSettling);
    EXPECT_LT(result.starts, fit::MaxStarts);
}

// An answer that misses the transmission angle by a little is polished onto it, as a fresh sweep
// shows, and stays near the points; one that misses by much, or a run told to stop, is left as it
// is. The near-miss is made by asking a start's own answer for a little more than it turns.
// Whether one start's near-miss can be repaired turns on the last bits of that start, which an
// optimised and a sanitizer build reach differently: a degree short is repaired from one of the
// first few starts that meet the requirements, and every repair holds.
TEST(FitRequirements, ANearMissIsPolishedOntoTheRequirement)
{
    const fit::TargetPoints& targets = PublishedCurve;
    const fit::TargetPoints search = fit::detail::searchPoints(targets);
    const fit::detail::Problem problem = fit::detail::problemOf(targets, {});
    fit::detail::RunControl control;
    control.deadline = fit::detail::Clock::now() + std::chrono::minutes(5);
    const double span = fit::pointSpan(targets.points);

    struct Case {
        const char* what;
        double askedAbove;  // degrees above the answer's own worst angle
        bool stopped;
        bool repairable;
    };
    const Case cases[] = {
        {"a degree short", 1.0, false, true},
        {"ten degrees short", 10.0, false, false},
        {"told to stop", 1.0, true, false},
    };
    int startsTried = 0;
    bool repaired = false;
    for (int k = 0; k < 40 && startsTried < 4 && !repaired; ++k) {
        const fit::detail::StartResult start = fit::detail::runStart(problem, 1, k, control);
        if (!std::isfinite(start.worstPoint))
            continue;
        const std::optional<fit::detail::JudgedAnswer> judged
            = fit::detail::judgeAnswer(problem, search.points, start);
        if (!judged)
            continue;
        const fit::detail::Answer& a = judged->answer;
        const fit::FitAnswer met = fit::measureAnswer(targets.points, a.dimensions, judged->clicks, a.originX,
                                                      a.originY, fit::Requirements{});
        if (!met.meets())
            continue;
        ++startsTried;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", start " << k);
            fit::Requirements asked;
            asked.minTransmissionDeg = met.transmissionMinDeg + c.askedAbove;
            const fit::FitAnswer missing = fit::measureAnswer(targets.points, a.dimensions, judged->clicks,
                                                              a.originX, a.originY, asked);
            ASSERT_EQ(missing.misses.size(), 1u);
            std::atomic<bool> stop{c.stopped};
            fit::detail::RunControl told = control;
            told.stop = &stop;
            const std::optional<fit::detail::RepairedAnswer> repair
                = fit::detail::repairNearMiss(targets, search, asked, start, missing, told);
            if (!c.repairable) {
                EXPECT_FALSE(repair.has_value());
                continue;
            }
            if (!repair)
                continue;
            repaired = true;
            const fit::FitAnswer& answer = repair->answer;
            EXPECT_TRUE(answer.meets());
            const Measured apart = measuredApart(answer, targets.points);
            EXPECT_EQ(apart.crank, CrankMotion::FullTurn);
            EXPECT_GE(apart.transmission, asked.minTransmissionDeg);
            EXPECT_LE(apart.size, asked.maxSize);
            EXPECT_LT(answer.errorMax, met.errorMax + 0.05 * span);
        }
    }
    EXPECT_GT(startsTried, 0);
    EXPECT_TRUE(repaired);
}

}  // namespace
