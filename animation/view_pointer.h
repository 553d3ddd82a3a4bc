// The pointer on the animation page's view square: a press and release that pan, and, while "Drag
// joints" is on, a press on a joint that drags it, the joint under the pointer and the pointer's
// shape. Every press, move and release rule of the view is here.
#pragma once

#include "animation/joint_drag.h"
#include "records/process_records.h"

#include <QPoint>
#include <QString>

#include <memory>

class ViewPointer {
public:
    explicit ViewPointer(ProcessRecords& records);
    ~ViewPointer();
    ViewPointer(const ViewPointer&) = delete;
    ViewPointer& operator=(const ViewPointer&) = delete;

    // "Drag joints": off, every press pans.
    void setDragJoints(bool on);
    bool dragJoints() const { return dragJoints_; }

    // A press the page itself received.
    void press(QPoint point);
    // A move of the pointer over the page, with the button held or not; the joint, when one is
    // dragged, follows at step-size position stepPos. True when the page must be drawn again.
    bool move(QPoint point, int stepPos);
    // What a release finished. A finished drag is one undo step.
    enum class Finished { Nothing, Pan, Drag };
    // A release; `overPage` when it happened over the page itself, not over a control.
    Finished release(QPoint point, bool overPage);

    // The keyboard's path, while "Drag joints" is on: a key chooses the next joint, the arrows
    // move it (by `by` pixels), and letting the arrow go ends the drag as a release does. Each is
    // false when it does nothing.
    bool chooseNextJoint();
    bool nudge(QPoint by, int stepPos);
    bool finishKeyDrag();

    // The joint to highlight (the dragged one, else the one under the pointer), 0 for none.
    int highlighted() const { return dragged_ != 0 ? dragged_ : hovered_; }
    int dragged() const { return dragged_; }
    // Why the last place the joint was dragged to was refused; empty when it was not.
    const QString& refusal() const { return refusal_; }
    // What the last accepted place of the drag cost the motion (a crank that no longer turns
    // fully); empty when nothing. Kept until the next press, as the refusal is.
    const QString& warning() const { return warning_; }
    Qt::CursorShape cursor() const;

private:
    bool beginDrag(int joint);
    void dragTo(QPoint point, int stepPos);
    // A finished drag, by pointer or keys, is one undo step.
    void finishDrag();

    ProcessRecords& records_;
    std::unique_ptr<LinkageModel> scratch_;
    bool dragJoints_ = false;
    // Set by a press the page itself received and cleared by the release that ends it: a release
    // whose press went to a button, a trackbar or another window must not pan from an old point.
    bool panPressTaken_ = false;
    int dragged_ = 0;
    DragStart start_;
    bool keyDrag_ = false;  // the drag under way is the keys'
    int chosen_ = 0;        // the joint the keys move
    QPoint keyPoint_;       // where the keys last placed it
    LinkageState before_;   // the linkage at the press, for the drag's undo step
    int hovered_ = 0;
    QString refusal_;
    QString warning_;
};
