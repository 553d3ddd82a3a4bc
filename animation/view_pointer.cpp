// The view square's press, move and release rules: the pan, and the joint drag; see view_pointer.h.
#include "animation/view_pointer.h"

#include "animation/frame_renderer.h"
#include "records/fit_memory.h"

#include <utility>

ViewPointer::ViewPointer(ProcessRecords& records) : records_(records) { }

ViewPointer::~ViewPointer() = default;

void ViewPointer::setDragJoints(bool on)
{
    finishKeyDrag();
    dragJoints_ = on;
    hovered_ = 0;
    chosen_ = 0;
}

void ViewPointer::press(QPoint point)
{
    // The keys' drag ends first, so that its step is recorded before this press starts another.
    finishKeyDrag();
    const int joint = dragJoints_ ? jointAt(records_.model, records_.view, point) : 0;
    // A press on the page stops later sweeps from re-centring the view, for a drag as for a pan:
    // the joint must stay under the pointer.
    records_.view.panActive = 1;
    refusal_.clear();
    warning_.clear();
    if (joint != 0 && beginDrag(joint))
        return;
    records_.view.pressX = point.x();
    records_.view.pressY = point.y();
    panPressTaken_ = true;
}

bool ViewPointer::move(QPoint point, int stepPos)
{
    // The pointer leaves a joint the keys are moving alone.
    if (keyDrag_)
        return false;
    if (dragged_ == 0) {
        const int under = dragJoints_ && !panPressTaken_ ? jointAt(records_.model, records_.view, point) : 0;
        const bool changed = under != hovered_;
        hovered_ = under;
        return changed;
    }
    dragTo(point, stepPos);
    return true;
}

void ViewPointer::dragTo(QPoint point, int stepPos)
{
    const JointMove moved
        = moveJoint(records_.model, records_.view, start_, dragged_, point, stepPos, *scratch_);
    // A refused place leaves the joint where it last assembled; the page says why.
    refusal_ = moved.refusal;
    if (moved.accepted) {
        // A refused place leaves the linkage, and so its warning, as the last accepted one made it.
        warning_ = moved.warning;
        // The input page's sketch follows, so that Back shows this linkage with its branches. The
        // area's side is the one the input page last drew, or the side it will have beside a view
        // square of this height.
        const int area = records_.sketch.inputAreaSize > 0 ? records_.sketch.inputAreaSize
                                                           : records_.view.viewWidth * 4 / 5;
        records_.sketch = sketchInArea(moved.sketch, area);
        // Where the pointer is, in the frame of the linkage as the drag found it: how far joint 1
        // has gone, when it is joint 1 that is dragged.
        const ViewTransform fromStart{records_.view.pixelScale, double(start_.origin.x()),
                                      double(start_.origin.y())};
        const QPointF to = fromStart.toModel(point);
        carryFitPoints(records_, JointDragged{dragged_, before_, to.x(), to.y()});
    }
}

bool ViewPointer::beginDrag(int joint)
{
    const std::optional<DragStart> start = startDrag(records_.model, records_.view);
    if (!start)
        return false;
    dragged_ = joint;
    start_ = *start;
    before_ = {start->dimensions,           records_.sketch,   records_.fitPoints, records_.fitGiven,
               records_.model.currentFrame, start->origin.x(), start->origin.y(),  records_.view.unitLength};
    if (!scratch_)
        scratch_ = std::make_unique<LinkageModel>();
    return true;
}

void ViewPointer::finishDrag()
{
    const int joint = std::exchange(dragged_, 0);
    keyDrag_ = false;
    records_.history.markAdditionsWork();
    records_.history.record(QStringLiteral("drag of joint %1").arg(joint), before_,
                            {assembledDimensions(records_.model), records_.sketch, records_.fitPoints,
                             records_.fitGiven, records_.model.currentFrame, records_.view.originX,
                             records_.view.originY, records_.view.unitLength});
}

ViewPointer::Finished ViewPointer::release(QPoint point, bool overPage)
{
    if (dragged_ != 0 && !keyDrag_) {
        finishDrag();
        hovered_ = overPage && dragJoints_ ? jointAt(records_.model, records_.view, point) : 0;
        return Finished::Drag;
    }
    // Only the release of a press the page took pans, and only over the page itself: a release
    // whose press went elsewhere would jump the linkage by a vector the user never dragged.
    const bool taken = panPressTaken_;
    panPressTaken_ = false;
    if (!taken || !overPage)
        return Finished::Nothing;
    records_.view.panDX = point.x() - records_.view.pressX;
    records_.view.panDY = point.y() - records_.view.pressY;
    return Finished::Pan;
}

bool ViewPointer::chooseNextJoint()
{
    if (!dragJoints_ || dragged_ != 0)
        return false;
    chosen_ = chosen_ % JointCount + 1;
    hovered_ = chosen_;
    return true;
}

bool ViewPointer::nudge(QPoint by, int stepPos)
{
    if (!dragJoints_ || chosen_ == 0 || (dragged_ != 0 && !keyDrag_))
        return false;
    if (!keyDrag_) {
        if (!beginDrag(chosen_))
            return false;
        keyDrag_ = true;
        keyPoint_ = jointInFrame(records_.model, records_.view, chosen_).toPoint();
    }
    // The keys aim at a place one step further each time, from where the joint stood at the
    // start; a refused place is not taken, so the next key tries from the last one that was.
    const QPoint aim = keyPoint_ + by;
    dragTo(aim, stepPos);
    if (refusal_.isEmpty())
        keyPoint_ = aim;
    return true;
}

bool ViewPointer::finishKeyDrag()
{
    if (!keyDrag_)
        return false;
    finishDrag();
    hovered_ = chosen_;
    return true;
}

Qt::CursorShape ViewPointer::cursor() const
{
    if (dragged_ != 0)
        return Qt::ClosedHandCursor;
    if (hovered_ != 0)
        return Qt::OpenHandCursor;
    return Qt::SizeAllCursor;
}
