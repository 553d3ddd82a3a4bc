// The drawn curve: an answer as the program will use it. Its clicks come from its first row, and
// it is judged by the curve the animation draws at the finest step, moved into the points' frame;
// the dialog previews the same curve.
#include "fit/fit_internal.h"

#include "model/motion.h"

#include <cmath>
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
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int slot = 0; slot < JointCount; ++slot) {
        minX = std::min(minX, model.pointX[0][slot]);
        maxX = std::max(maxX, model.pointX[0][slot]);
        minY = std::min(minY, model.pointY[0][slot]);
        maxY = std::max(maxY, model.pointY[0][slot]);
    }
    const double scale = (FitSketchSize - 2 * SketchMargin) / std::max(maxX - minX, maxY - minY);
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    sketch.inputAreaSize = FitSketchSize;
    for (int joint = 1; joint <= JointCount; ++joint) {
        const int slot = SlotOfJoint[joint];
        sketch.clickX[joint] = roundedPixel(SketchMargin + (model.pointX[0][slot] - minX) * scale);
        sketch.clickY[joint] = roundedPixel(SketchMargin + (maxY - model.pointY[0][slot]) * scale);
    }
    return sketch;
}

}  // namespace

std::vector<TargetPoint> drawnCurve(const DimensionSet& dimensions, const InputSketch& sketch, double originX,
                                    double originY)
{
    auto model = std::make_unique<LinkageModel>();
    sweepLinkage(*model, dimensions, sketch, JudgingStepPosition);
    const int rows = solvedSteps(*model);
    std::vector<TargetPoint> curve;
    curve.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        curve.push_back(
            {model->pointX[row][CouplerPointSlot] + originX, model->pointY[row][CouplerPointSlot] + originY});
    return curve;
}

CurveDistance distanceToPolyline(const std::vector<TargetPoint>& points,
                                 const std::vector<TargetPoint>& curve)
{
    constexpr double Infinite = std::numeric_limits<double>::infinity();
    if (curve.empty() || points.empty())
        return {Infinite, Infinite};
    // Squares in units of the points' span, so that a distance neither vanishes nor overflows
    // where the points are tiny or huge.
    const double span = pointBox(points).span();
    const double unit = span > 0 && std::isfinite(span) ? span : 1.0;
    double sum = 0, worst = 0;
    for (const TargetPoint& p : points) {
        const double px = p.x / unit, py = p.y / unit;
        double best = Infinite;
        for (std::size_t row = 0; row < curve.size(); ++row) {
            const TargetPoint& from = curve[row == 0 ? 0 : row - 1];
            const TargetPoint& to = curve[row];
            best = std::min(best,
                            detail::squaredDistanceToSegment(px, py, from.x / unit, from.y / unit,
                                                             to.x / unit, to.y / unit));
        }
        sum += best;
        worst = std::max(worst, best);
    }
    return {std::sqrt(worst) * unit, std::sqrt(sum / static_cast<double>(points.size())) * unit};
}

CurveDistance distanceToDrawnCurve(const std::vector<TargetPoint>& points, const DimensionSet& dimensions,
                                   const InputSketch& sketch, double originX, double originY)
{
    return distanceToPolyline(points, drawnCurve(dimensions, sketch, originX, originY));
}

namespace detail {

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
    sweepLinkage(*model, d, start.branches, OpeningStepPosition);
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
