// A joint moved on the animation page: the sketch of the shown frame, the input page's rule applied
// to it, the sweep of the result and the row it shows; see joint_drag.h.
#include "animation/joint_drag.h"

#include "animation/frame_renderer.h"
#include "files/linkage_file.h"
#include "model/bounding_box.h"
#include "model/figure.h"
#include "model/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A joint placed farther out than this from the view is not dragged: a page is never this large,
// and the sketch's int coordinates keep their products exact far beyond it.
constexpr double PlaceLimit = 1 << 24;

// Past the nearest solved row, the moved joint may lie this many pixels more than one row's
// movement from the pointer before the position counts as one the sweep does not reach.
constexpr double ReachSlack = 4.0;

// The pairs of joints a link of its own joins (a to i), and ground joint B with joint 1, whose
// distance sets the next view's scale.
constexpr std::pair<int, int> LinkedJoints[]
    = {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {3, 5}, {5, 6}, {6, 7}, {5, 8}, {6, 8}, {1, 4}};

// Whether a dimension belongs to the links that meet at `joint` (or places its ground joint), told
// by the input page's rule itself: the dimensions that a move of the joint by one pixel across,
// or one down, changes. A length between whole-pixel joints always changes with one pixel across,
// as (dx + 1)^2 == dx^2 would need dx = -1/2; a ground coordinate with the move along its axis.
bool meetsAt(const InputSketch& sketch, int joint, double DimensionSet::*field)
{
    const DimensionSet here = dimensionsFromSketch(sketch);
    InputSketch across = sketch;
    across.clickX[joint] += 1;
    InputSketch down = sketch;
    down.clickY[joint] += 1;
    return dimensionsFromSketch(across).*field != here.*field
        || dimensionsFromSketch(down).*field != here.*field;
}

// The row whose eight joints lie nearest, in the sum of squares, to the places of the sketch.
int nearestRow(const LinkageModel& model, const ViewState& view, const InputSketch& sketch)
{
    const int rows = solvedSteps(model);
    const ViewTransform transform = viewTransform(view);
    int best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (int row = 0; row < rows; ++row) {
        double sum = 0.0;
        for (int joint = 2; joint <= JointCount; ++joint) {
            const double x = transform.pixelX(jointX(model, row, joint)) - sketch.clickX[joint];
            const double y = transform.pixelY(jointY(model, row, joint)) - sketch.clickY[joint];
            sum += x * x + y * y;
        }
        if (sum < bestSum) {
            best = row;
            bestSum = sum;
        }
    }
    return best;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

std::optional<InputSketch> frameSketch(const LinkageModel& model, const ViewState& view)
{
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    for (int joint = 1; joint <= JointCount; ++joint) {
        const QPointF at = jointInFrame(model, view, joint);
        // Checked before the conversion: not finite or out of range fails both comparisons.
        if (!(std::abs(at.x()) < PlaceLimit && std::abs(at.y()) < PlaceLimit))
            return std::nullopt;
        sketch.clickX[joint] = static_cast<std::int32_t>(std::lround(at.x()));
        sketch.clickY[joint] = static_cast<std::int32_t>(std::lround(at.y()));
    }
    return sketch;
}

InputSketch sketchInArea(const InputSketch& frame, int areaSide)
{
    BoundingBox box;
    for (int joint = 1; joint <= JointCount; ++joint)
        box.add(frame.clickX[joint], frame.clickY[joint]);
    // No mirror, so every dyad closes on the side it closed on; a tenth of the area stays free
    // round the figure.
    const double side = std::max(1, areaSide);
    const double span = std::max({1.0, box.width(), box.height()});
    const SquarePlacement place = placeInSquare(box.minX, box.minY, span, 0.8 * side, 0.1 * side);
    InputSketch sketch{};
    sketch.clickCount = JointCount;
    sketch.inputAreaSize = areaSide;
    for (int joint = 1; joint <= JointCount; ++joint) {
        // Within the area by construction, so the conversions hold.
        sketch.clickX[joint] = static_cast<std::int32_t>(std::lround(place.x(frame.clickX[joint])));
        sketch.clickY[joint] = static_cast<std::int32_t>(std::lround(place.y(frame.clickY[joint])));
    }
    return sketch;
}

std::optional<DragStart> startDrag(const LinkageModel& model, const ViewState& view)
{
    const std::optional<InputSketch> shown = frameSketch(model, view);
    if (!shown)
        return std::nullopt;
    return DragStart{*shown, assembledDimensions(model), QPoint(view.originX, view.originY),
                     crankMotion(model)};
}

JointMove moveJoint(LinkageModel& model, ViewState& shownView, const DragStart& start, int joint, QPoint to,
                    int stepPos, LinkageModel& scratch)
{
    // Joint 1 is the model's origin: moved, it takes the view's origin along, and the joints it
    // leaves behind keep their places on the page.
    ViewState view = shownView;
    view.originX = start.origin.x();
    view.originY = start.origin.y();
    JointMove move;
    const auto refuse = [&move](const QString& reason) {
        move.refusal = reason;
        return move;
    };
    if (joint < 1 || joint > JointCount || !(std::isfinite(view.pixelScale) && view.pixelScale > 0))
        return refuse(QStringLiteral("The linkage cannot be dragged at this zoom."));

    InputSketch sketch = start.shown;
    sketch.clickX[joint] = to.x();
    sketch.clickY[joint] = to.y();
    const DimensionSet pixels = dimensionsFromSketch(sketch);

    // A link whose ends lie within a pixel of each other each way is shorter than a pixel's
    // worth at this zoom: the frame would draw it as a dot and the next frame's scale could shrink
    // the curve out of sight, so the place is refused as one on the other joint is.
    for (const auto& [p, q] : LinkedJoints) {
        if (p != joint && q != joint)
            continue;
        const int other = p == joint ? q : p;
        const double dx = double(sketch.clickX[other]) - to.x();
        const double dy = double(sketch.clickY[other]) - to.y();
        if (dx == 0 && dy == 0)
            return refuse(QStringLiteral("Joint %1 cannot lie on joint %2.").arg(joint).arg(other));
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
            return refuse(
                QStringLiteral("Joint %1 cannot go within a pixel of joint %2.").arg(joint).arg(other));
    }

    DimensionSet dimensions = start.dimensions;
    for (const DimensionName& dimension : DimensionNames) {
        if (meetsAt(start.shown, joint, dimension.value))
            dimensions.*dimension.value = pixels.*dimension.value / view.pixelScale;
    }

    if (joint == 1) {
        view.originX = to.x();
        view.originY = to.y();
    }
    sweepLinkage(scratch, dimensions, sketch, stepPos);
    const QString unreachable
        = QStringLiteral("Joint %1 cannot go there: the linkage does not assemble.").arg(joint);
    if (solvedSteps(scratch) == 0)
        return refuse(unreachable);

    // The sweep solves the crank angles from its start; the row nearest the eight places stands for
    // them. When even that row has the joint away from the pointer, the places are a position the
    // motion never passes through, and showing that row would make the joint jump.
    const int row = nearestRow(scratch, view, sketch);
    scratch.currentFrame = row;
    const QPointF reached = jointInFrame(scratch, view, joint);
    double rowMove = 0.0;
    for (const int neighbour : {row - 1, row + 1}) {
        if (neighbour < 0 || neighbour >= solvedSteps(scratch))
            continue;
        scratch.currentFrame = neighbour;
        rowMove = std::max(rowMove, distance(reached, jointInFrame(scratch, view, joint)));
    }
    if (!(distance(reached, QPointF(to)) <= rowMove + ReachSlack))
        return refuse(unreachable);

    // Row 0 would make the next frame sweep again from the start.
    scratch.currentFrame = solvedSteps(scratch) > 1 ? std::max(row, 1) : row;
    scratch.savedFrame = scratch.currentFrame;
    // The rows are new to the model: it counts them as its own next sweep, so that a view that
    // follows the model's count never takes the scratch model's count for one it has drawn.
    const std::uint32_t sweeps = model.sweepCount;
    model = scratch;
    model.sweepCount = sweeps + 1;
    if (start.crank == CrankMotion::FullTurn && crankMotion(model) == CrankMotion::Rocker)
        move.warning = QStringLiteral("The crank no longer turns fully: it rocks.");
    shownView.originX = view.originX;
    shownView.originY = view.originY;
    move.accepted = true;
    move.dimensions = dimensions;
    move.sketch = sketch;
    return move;
}
