// The view square's press, move and release rules: the pan, and the joint drag; see view_pointer.h.
#include "animation/view_pointer.h"

#include "animation/frame_renderer.h"

ViewPointer::ViewPointer(ProcessRecords& records) : records_(records) { }

ViewPointer::~ViewPointer() = default;

void ViewPointer::setDragJoints(bool on)
{
    dragJoints_ = on;
    hovered_ = 0;
}

void ViewPointer::press(QPoint point)
{
    const int joint = dragJoints_ ? jointAt(records_.model, records_.view, point) : 0;
    const std::optional<DragStart> start
        = joint != 0 ? startDrag(records_.model, records_.view) : std::nullopt;
    // A press on the page stops later sweeps from re-centring the view, for a drag as for a pan:
    // the joint must stay under the pointer.
    records_.view.panActive = 1;
    refusal_.clear();
    if (start) {
        dragged_ = joint;
        start_ = *start;
        if (!scratch_)
            scratch_ = std::make_unique<LinkageModel>();
        return;
    }
    records_.view.pressX = point.x();
    records_.view.pressY = point.y();
    panPressTaken_ = true;
}

bool ViewPointer::move(QPoint point, int stepPos)
{
    if (dragged_ == 0) {
        const int under = dragJoints_ && !panPressTaken_ ? jointAt(records_.model, records_.view, point) : 0;
        const bool changed = under != hovered_;
        hovered_ = under;
        return changed;
    }
    const JointMove moved
        = moveJoint(records_.model, records_.view, start_, dragged_, point, stepPos, *scratch_);
    // A refused place leaves the joint where it last assembled; the page says why.
    refusal_ = moved.refusal;
    if (moved.accepted) {
        // The input page's sketch follows, so that Back shows this linkage with its branches. The
        // area's side is the one the input page last drew, or the side it will have beside a view
        // square of this height.
        const int area = records_.sketch.inputAreaSize > 0 ? records_.sketch.inputAreaSize
                                                           : records_.view.viewWidth * 4 / 5;
        records_.sketch = sketchInArea(moved.sketch, area);
    }
    return true;
}

ViewPointer::Finished ViewPointer::release(QPoint point, bool overPage)
{
    if (dragged_ != 0) {
        dragged_ = 0;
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

Qt::CursorShape ViewPointer::cursor() const
{
    if (dragged_ != 0)
        return Qt::ClosedHandCursor;
    if (hovered_ != 0)
        return Qt::OpenHandCursor;
    return Qt::SizeAllCursor;
}
