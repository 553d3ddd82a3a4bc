// The drawn curve: an answer as the program will use it. Its clicks come from its first row, and
// it is judged by the curve the animation draws at the finest step, moved into the points' frame;
// the dialog previews the same curve.
#include "fit/fit_internal.h"

#include "model/figure.h"
#include "model/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace fit {

namespace {

// An answer sweeps at least this many rows at the opening step size: fewer is a linkage that
// hardly moves.
constexpr int RowsForAnAnswer = 100;
// Pixels kept clear around the joints in the sketch of a fitted linkage.
constexpr double SketchMargin = 16;

int roundedPixel(double value)
{
    // The sketch's own range; a value outside it (never for a finite pose) is held at its edge.
    if (!(value >= 0))
        return 0;
    if (!(value <= FitSketchSize))
        return FitSketchSize;
    return static_cast<int>(std::lround(value));
}

// The eight joints of a model's first solved row, scaled into the sketch area with a margin, y down.
InputSketch clicksOfFirstRow(const LinkageModel& model)
{
    BoundingBox box;
    for (int slot = 0; slot < JointCount; ++slot)
        box.add(model.pointX[0][slot], model.pointY[0][slot]);
    // The sketch's y runs down: the box's top is the model's largest y, turned.
    const SquarePlacement place
        = placeInSquare(box.minX, -box.maxY, box.span(), FitSketchSize - 2 * SketchMargin, SketchMargin);
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    sketch.inputAreaSize = FitSketchSize;
    for (int joint = 1; joint <= JointCount; ++joint) {
        const int slot = SlotOfJoint[joint];
        sketch.clickX[joint] = roundedPixel(place.x(model.pointX[0][slot]));
        sketch.clickY[joint] = roundedPixel(place.y(-model.pointY[0][slot]));
    }
    return sketch;
}

}  // namespace

std::vector<TargetPoint> drawnCurve(const DimensionSet& dimensions, const InputSketch& sketch, double originX,
                                    double originY)
{
    return detail::judgedCurve(dimensions, sketch, originX, originY).points;
}

CurveDistance distanceToDrawnCurve(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                                   const InputSketch& sketch, double originX, double originY)
{
    return distanceToCurve(points, detail::judgedCurve(dimensions, sketch, originX, originY));
}

namespace detail {

DrawnCurve judgedCurve(const DimensionSet& dimensions, const InputSketch& sketch, double originX,
                       double originY)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, sketch, JudgingStepPosition);
    return drawnCouplerCurve(*model, originX, originY);
}

NearestOnCurve nearestOnCurve(const std::vector<TargetPoint>& points, const DrawnCurve& curve)
{
    NearestOnCurve nearest;
    std::vector<std::size_t> segments;
    nearest.distance = distanceToCurve(points, curve, &segments);
    const std::size_t n = curve.points.size();
    const double length = static_cast<double>(n);
    const double slack = OrderSlack * length;
    const auto roundsBeyondOne = [&](const auto& places) {
        OrderTally tally(length, slack);
        for (const auto place : places)
            tally.add(static_cast<double>(place));
        return tally.roundsBeyondOne();
    };
    if (points.size() < 2 || n < 2)
        return nearest;
    nearest.roundsBeyondOne = roundsBeyondOne(segments);
    // A point where the curve crosses itself lies as near one pass as the other, and its nearest
    // segment may be on the pass the order does not come to then: the curve passes the points in
    // order when some choice of places, each within the answer's largest distance of its point,
    // runs in order. (The search holds each point at a crank angle of its own, within its largest
    // distance: the same test.)
    if (nearest.roundsBeyondOne > 0 && std::isfinite(nearest.distance.max)) {
        // In units of the points' span, as distanceToCurve measures.
        BoundingBox box;
        for (const TargetPoint& p : points)
            box.add(p.x, p.y);
        const double unit = box.span() > 0 && std::isfinite(box.span()) ? box.span() : 1.0;
        // The largest distance itself is a place: its point's nearest segment.
        const double reach = nearest.distance.max / unit;
        const auto passes = passesAlongLoop(
            points.size(), n, reach * reach * (1 + 1e-9), segments, [&](std::size_t k, std::size_t j) {
                const CurvePoint& a = curve.points[j];
                const CurvePoint& b = curve.points[j + 1 < n ? j + 1 : 0];
                return squaredDistanceToSegment(points[k].x / unit, points[k].y / unit, a.x / unit,
                                                a.y / unit, b.x / unit, b.y / unit);
            });
        if (std::any_of(passes.begin(), passes.end(), [](const auto& places) { return places.size() > 1; }))
            for (int direction : {+1, -1})
                nearest.roundsBeyondOne
                    = std::min(nearest.roundsBeyondOne,
                               roundsBeyondOne(leastTravelPlaces(passes, length, slack, direction)));
    }
    return nearest;
}

std::optional<JudgedAnswer> judgeAnswer(const Problem& problem, const std::vector<TargetPoint>& points,
                                        const StartResult& start)
{
    JudgedAnswer judged;
    judged.answer = answerOf(problem, start.x.data());
    const DimensionSet& d = judged.answer.dimensions;
    const double shortest = MinLinkFraction * problem.span;
    for (double length : {d.a, d.b, d.c, d.d, d.e, d.f, d.g, d.h, d.i, std::hypot(d.Bx, d.By),
                          std::hypot(d.Gx, d.Gy), std::hypot(d.Gx - d.Bx, d.Gy - d.By)}) {
        if (!(length >= shortest))
            return std::nullopt;
    }
    // The branches the fit chose, before any clicks carry them.
    auto model = std::make_unique<LinkageModel>();
    sweepLinkageOnBranches(*model, d, start.branches, OpeningStepPosition);
    if (solvedSteps(*model) < RowsForAnAnswer)
        return std::nullopt;
    judged.clicks = clicksOfFirstRow(*model);
    if (branchesFromSketch(judged.clicks) != start.branches)
        return std::nullopt;
    judged.distance
        = distanceToDrawnCurve(points, d, judged.clicks, judged.answer.originX, judged.answer.originY);
    if (!std::isfinite(judged.distance.max))
        return std::nullopt;
    return judged;
}

}  // namespace detail

}  // namespace fit
