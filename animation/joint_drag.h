// A joint of the animation page's linkage moved to a point of the frame: the linkage it makes by
// the input page's own rule for clicked joints, or the reason it cannot be made.
#pragma once

#include "model/kinematics.h"
#include "model/linkage.h"
#include "records/view.h"

#include <QPoint>
#include <QString>

#include <optional>

// The eight joints as the shown frame draws them, as a sketch in view pixels (y down); nothing
// when a joint has no place a page pixel can hold.
std::optional<InputSketch> frameSketch(const LinkageModel& model, const ViewState& view);

// The sketch moved and scaled whole into a sketch area of the given side, so that the input page
// shows the same figure with the same branches; clickCount JointCount.
InputSketch sketchInArea(const InputSketch& frame, int areaSide);

// The linkage as a drag found it: every move of the drag starts again from here, so where the
// joint ends depends only on where the pointer ends.
struct DragStart {
    InputSketch shown{};  // frameSketch at the press
    DimensionSet dimensions{};
    QPoint origin;                                  // the view's origin, joint 1
    CrankMotion crank = CrankMotion::NotAssembled;  // as the shown sweep moved it
};

// The start of a drag of the shown frame; nothing when frameSketch has none.
std::optional<DragStart> startDrag(const LinkageModel& model, const ViewState& view);

struct JointMove {
    // Set when the linkage assembles with the joint at its new place.
    bool accepted = false;
    QString refusal;  // otherwise what the page tells the user
    // Set when an accepted place took away the crank's full turn the drag started with.
    QString warning;
    DimensionSet dimensions{};
    InputSketch sketch{};  // the eight joints with the moved one, in view pixels
};

// Moves joint `joint` (1 to JointCount) of the frame a drag started from to `to` (view pixels) as
// clicking it there on the input page would: the dimensions of the links that meet at the joint
// follow from the eight places at the frame's scale, the others stay, and the branches are the
// ones the places show. When it is accepted, `model` is the new linkage swept at step-size position
// stepPos and shows the row nearest to the eight places; when it is refused, `model` is as it
// was. Joint 1, the model's origin, moves the view's origin with it. `scratch` is a model the sweep
// is tried in (about 1.4 MB, so the caller keeps it).
JointMove moveJoint(LinkageModel& model, ViewState& view, const DragStart& start, int joint, QPoint to,
                    int stepPos, LinkageModel& scratch);
