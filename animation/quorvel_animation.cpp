// The animation page on template 138: constructor resets, the trackbar exchange, the command table,
// the timer tick, the trackbar releases, the pan gesture and the paint of the view square.
#include "animation/quorvel_animation.h"

#include "records/fit_memory.h"
#include "records/linkage_saving.h"

#include "animation/export_menu.h"
#include "animation/force_arrows.h"
#include "animation/forces_window.h"
#include "animation/frame_renderer.h"
#include "animation/kinematics_window.h"
#include "animation/session.h"
#include "model/motion.h"
#include "platform/accessibility.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

using platform::ControlKind;

constexpr unsigned Command = platform::NotifyClicks | platform::RaisedDoubleBorder;
constexpr unsigned Slider = platform::TabStop | platform::Sunken;

// What a screen reader calls the page's controls, and the command pictures' Alt keys.
constexpr platform::AccessibleControl AccessibleControls[] = {
    {quorvel_animation::IDC_animate, "Animate", 'A'}, {quorvel_animation::IDC_stop, "Stop", 'T'},
    {quorvel_animation::IDC_back, "Back", 'B'},       {platform::IDCANCEL, "Exit", 'X'},
    {quorvel_animation::IDC_help, "Help", 'H'},       {quorvel_animation::IDC_SLIDER1, "Speed"},
    {quorvel_animation::IDC_SLIDER2, "Step size"},    {quorvel_animation::IDC_SLIDER3, "Zoom"},
};

// The view square is painted by the page, so the page itself says what it shows.
constexpr char AccessibleDescription[]
    = "On the left, the view square: the linkage in blue over its red coupler curve, moving while "
      "it is animated; drag in it to pan.";

const QColor DragRefusalColour(200, 0, 0);
// Orange, as the joint's highlight: the drag is taken, but the user should know what it did.
const QColor DragWarningColour(190, 90, 0);

}  // namespace

const platform::DialogTemplate& animationTemplate()
{
    static const platform::DialogTemplate page{
        QStringLiteral("Animation of Stephenson III Six-bar Linkages"),
        QStringLiteral("Tahoma"),
        8,
        0,
        0,
        529,
        290,
        platform::Caption | platform::SystemMenu | platform::ModalFrame,
        {
            {quorvel_animation::IDC_SLIDER1, ControlKind::Trackbar, 393, 145, 87, 17, {}, Slider},
            {quorvel_animation::IDC_back, ControlKind::ClickablePicture, 362, 224, 71, 22, ":/images/139.png",
             Command},
            {platform::IDCANCEL, ControlKind::ClickablePicture, 441, 224, 71, 22, ":/images/185.png",
             Command},
            {quorvel_animation::IDC_animate, ControlKind::ClickablePicture, 362, 196, 71, 22,
             ":/images/141.png", Command},
            {quorvel_animation::IDC_stop, ControlKind::ClickablePicture, 441, 196, 71, 22, ":/images/142.png",
             Command},
            {quorvel_animation::IDC_help, ControlKind::ClickablePicture, 404, 253, 67, 25, ":/images/166.png",
             platform::NotifyClicks},
            {quorvel_animation::IDC_SLIDER2, ControlKind::Trackbar, 393, 101, 87, 17, {}, Slider},
            {quorvel_animation::IDC_SLIDER3, ControlKind::Trackbar, 393, 57, 87, 17, {}, Slider},
            {1069, ControlKind::LabelPicture, 356, 146, 33, 15, ":/images/188.png", 0},
            {1070, ControlKind::LabelPicture, 482, 146, 33, 15, ":/images/189.png", 0},
            {1071, ControlKind::LabelPicture, 353, 96, 40, 25, ":/images/193.png", 0},
            {1072, ControlKind::LabelPicture, 481, 96, 40, 25, ":/images/192.png", 0},
            {1073, ControlKind::LabelPicture, 343, 58, 47, 15, ":/images/195.png", 0},
            {1074, ControlKind::LabelPicture, 482, 58, 47, 15, ":/images/194.png", 0},
            {1075, ControlKind::LabelPicture, 347, 17, 173, 15, ":/images/196.png", 0},
        }};
    return page;
}

int timerPeriodFor(int speedPos)
{
    // Both divisions truncate, so the period changes only every ten positions. A position outside
    // the trackbar's range cannot come from the trackbar; held to it, the divisor is never zero.
    const int position = std::clamp(speedPos, 0, 100);
    return 1000 / (position / 10 + 1);
}

quorvel_animation::quorvel_animation(ProcessRecords& records, Pages& pages)
    : Page(animationTemplate()), records_(records), pages_(pages), pointer_(records)
{
    speedPos = 50;
    stepPos = OpeningStepPosition;
    scalePos = OpeningScalePosition;
    openAnimation(records.model, records.view, stepPos, scalePos);
    records.savedSpeed = 50;
    frameCheckDue_ = !records.fitPoints.empty() || records.linkageFromFile;

    // Each control paints its own background, so that its repaints (a thumb that moves, a
    // hovered picture) leave the page's paint alone: a page paint sweeps while the animation has
    // not started, and the view square is repainted only when the page asks for it.
    for (const platform::ControlTemplate& control : dialogTemplate().controls) {
        if (QWidget* widget = this->control(control.id))
            widget->setAutoFillBackground(true);
    }

    // The message map.
    onCommand(IDC_back, [this] { onBack(); });
    onCommand(IDC_animate, [this] { onAnimate(); });
    onCommand(IDC_stop, [this] { onStop(); });
    onCommand(IDC_help, [this] { onHelp(); });
    onNotify(IDC_SLIDER1, platform::NM_RELEASEDCAPTURE, [this] { onSpeedReleased(); });
    onNotify(IDC_SLIDER2, platform::NM_RELEASEDCAPTURE, [this] { onStepSizeReleased(); });
    onNotify(IDC_SLIDER3, platform::NM_RELEASEDCAPTURE, [this] { onScaleReleased(); });
    // F1 belongs to this window only, so it does nothing while a box is open above the page.
    bindHelpKey(*this, pages);
    addExportMenu(*this, records);
    addKinematicsItem(*this, records);
    addForcesItems(*this, records);
    QAction* dragJoints = platform::addMenuItem(*this, QStringLiteral("Drag &joints"),
                                                QKeySequence(Qt::CTRL | Qt::Key_D), [] {});
    if (dragJoints) {
        dragJoints->setCheckable(true);
        // What a screen reader says of the item beside its name.
        dragJoints->setStatusTip(
            QStringLiteral("Drag a joint of the linkage in the view; or press J to choose "
                           "a joint and move it with the arrow keys, Shift for ten pixels."));
        connect(dragJoints, &QAction::toggled, this, [this](bool on) { onDragJoints(on); });
    }
    addJointKeys();
    const CurrentLinkage current = [this]() -> std::optional<LinkageFile> {
        LinkageFile file = linkageFileOf(assembledDimensions(records_.model), records_.sketch);
        file.fit = records_.fitGiven;
        return file;
    };
    addSaveLinkageItem(*this, records.history, current);
    platform::addMenuItem(*this, QStringLiteral("Frame &all"), QKeySequence(Qt::Key_F),
                          [this] { onFrameAll(); });
    addUndoItems(*this, records.history);
    keepWorkOnEnd(*this, records.history, current);
    records.history.showOn(this, [this](const LinkageState& state) { showLinkageState(state); });
    platform::describeControls(*this, AccessibleControls);
    setAccessibleDescription(QString::fromLatin1(AccessibleDescription));
}

quorvel_animation::~quorvel_animation()
{
    killTimer(AnimationTimer);
    records_.history.leave(this);
}

void quorvel_animation::showLinkageState(const LinkageState& state)
{
    // As Submit would have it, at this page's step size, on the same view, at the row and origin
    // the step was shown with; a state the page never showed keeps the row on show.
    records_.sketch = state.sketch;
    carryFitPoints(records_, StepShown{state});
    if (state.shownRow >= 0) {
        records_.view.originX = state.originX;
        records_.view.originY = state.originY;
    }
    const int row = state.shownRow >= 0 ? state.shownRow : records_.model.currentFrame;
    assembleModel(records_.model, state.dimensions, state.sketch);
    openMotion(records_.model, stepPos);
    if (state.unitLength > 0) {
        records_.view.unitLength = state.unitLength;
    } else {
        // A linkage this page never showed (one from the input page, a fit's, the one before
        // it) gets the view a Submit would give it, not the scale of the linkage on show, and is
        // framed as a new page would frame it.
        openAnimation(records_.model, records_.view, stepPos, scalePos);
        recentreView(records_.view);
        frameCheckDue_ = !state.fitPoints.empty() || records_.linkageFromFile;
    }
    // Row 0 is the frame before the first tick: the next paint sweeps, as it does after Submit.
    if (row > 0) {
        runSweep(records_.model);
        const int rows = solvedSteps(records_.model);
        records_.model.currentFrame = rows > 1 ? std::clamp(row, 1, rows - 1) : 0;
        records_.model.savedFrame = records_.model.currentFrame;
    }
    invalidate();
}

void quorvel_animation::doDataExchange(platform::DataExchange& exchange)
{
    Page::doDataExchange(exchange);
    exchange.slider(IDC_SLIDER1, speedPos);
    exchange.slider(IDC_SLIDER2, stepPos);
    exchange.slider(IDC_SLIDER3, scalePos);
}

void quorvel_animation::onPaint(QPainter& painter)
{
    paintFrame(records_.model, records_.view, records_.pens, height(), devicePixelRatioF());
    // After paintFrame, which sweeps a new linkage and places the view: the framing needs the
    // whole motion, and a renewed surface would put the origin back.
    if (std::exchange(frameCheckDue_, false)
        && !motionFitsView(records_.model, records_.view, records_.fitPoints))
        frameDue_ = true;
    if (std::exchange(frameDue_, false) && frameView(records_.model, records_.view, records_.fitPoints))
        drawFrame(records_.view.surface, records_.model, records_.view, records_.pens);
    painter.drawImage(0, 0, records_.view.surface);
    // What is drawn over the frame stays in the view: a cross, an arrow or a line of text that
    // reaches past it would cover the controls beside it.
    painter.save();
    painter.setClipRect(QRect(0, 0, records_.view.viewWidth, records_.view.viewHeight));
    fitPoints_.paint(painter, records_.model, records_.view, records_.fitPoints);
    paintForceArrows(painter, *this, records_);
    if (pointer_.dragJoints())
        paintDragMarks(painter);
    painter.restore();
    followKinematicsWindow(*this);
    followForcesWindow(*this);
}

void quorvel_animation::paintDragMarks(QPainter& painter)
{
    // Over the page, not into the surface: the frame itself stays what the renderer draws.
    if (const int joint = pointer_.highlighted(); joint != 0) {
        const QPointF at = jointInFrame(records_.model, records_.view, joint);
        const double radius = jointMarkRadius(records_.view, joint) + JointGrabMargin;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(255, 140, 0), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, radius, radius);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // One line at the foot of the view: why the pointer's place is refused, else what the
    // accepted drag cost the motion.
    const bool refused = !pointer_.refusal().isEmpty();
    const QString& said = refused ? pointer_.refusal() : pointer_.warning();
    if (!said.isEmpty()) {
        painter.setFont(frameTitleFont());
        painter.setPen(refused ? DragRefusalColour : DragWarningColour);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        painter.drawText(QPoint(8, records_.view.viewHeight - 8), said);
        painter.setBackgroundMode(Qt::TransparentMode);
    }
}

void quorvel_animation::onFrameAll()
{
    frameDue_ = true;
    invalidate();
}

void quorvel_animation::onTimer(int)
{
    // A dragged joint stays under the pointer: the animation waits for the release.
    if (pointer_.dragged() != 0)
        return;
    advanceFrame(records_.model);
    invalidate();
    updateWindow();
}

void quorvel_animation::onDestroy()
{
    Page::onDestroy();
    killTimer(AnimationTimer);
    closeKinematicsWindow(*this, records_);
    closeForcesWindow(*this, records_);
}

void quorvel_animation::onAnimate()
{
    // The thumb stays where it is; only the member takes the speed saved by Stop.
    records_.model.currentFrame = records_.model.savedFrame;
    speedPos = records_.savedSpeed;
    setTimer(AnimationTimer, timerPeriodFor(speedPos));
}

void quorvel_animation::onStop()
{
    records_.model.savedFrame = records_.model.currentFrame;
    records_.savedSpeed = speedPos;
    killTimer(AnimationTimer);
}

void quorvel_animation::onSpeedReleased()
{
    updateData(true);
    setTimer(AnimationTimer, timerPeriodFor(speedPos));
}

void quorvel_animation::onStepSizeReleased()
{
    // The next paint sweeps with the new step and puts the frame at the same fraction of the turn.
    updateData(true);
    releaseStepSize(records_.model, stepPos);
    setTimer(AnimationTimer, timerPeriodFor(speedPos));
}

void quorvel_animation::onScaleReleased()
{
    updateData(true);
    records_.view.zoom = zoomFor(scalePos);
    invalidate();
}

void quorvel_animation::onLButtonDown(QPoint point)
{
    pointer_.press(point);
    showPointer();
}

void quorvel_animation::mouseMoveEvent(QMouseEvent* event)
{
    if (pointer_.move(event->position().toPoint(), stepPos)) {
        showPointer();
        invalidate();
    }
    Page::mouseMoveEvent(event);
}

void quorvel_animation::onLButtonUp(QPoint point)
{
    const ViewPointer::Finished finished = pointer_.release(point, rect().contains(point));
    showPointer();
    if (finished != ViewPointer::Finished::Nothing)
        invalidate();
}

void quorvel_animation::addJointKeys()
{
    // J chooses the next joint; the arrows move it one pixel, ten with Shift.
    const auto addKey = [this](const QKeySequence& key, std::function<void()> act) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, std::move(act));
        addAction(action);
        jointKeys_.push_back(action);
    };
    addKey(QKeySequence(Qt::Key_J), [this] {
        if (pointer_.chooseNextJoint())
            invalidate();
    });
    const struct {
        Qt::Key key;
        QPoint step;
    } arrows[]
        = {{Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    for (const auto& arrow : arrows) {
        addKey(QKeySequence(arrow.key), [this, step = arrow.step] { onJointKey(step); });
        addKey(QKeySequence(Qt::SHIFT | arrow.key), [this, step = arrow.step] { onJointKey(step * 10); });
    }
}

void quorvel_animation::onJointKey(QPoint by)
{
    if (pointer_.nudge(by, stepPos))
        invalidate();
}

void quorvel_animation::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow
        = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Held down, an arrow repeats; only letting it go ends the drag, so it is one undo step.
    if (arrow && !event->isAutoRepeat() && pointer_.finishKeyDrag())
        invalidate();
    Page::keyReleaseEvent(event);
}

void quorvel_animation::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag ends wherever the button is let go: over a control the page's own release never
    // comes, and the joint would follow the pointer with no button held.
    if (event->button() == Qt::LeftButton && pointer_.dragged() != 0) {
        const QPoint point = event->position().toPoint();
        if (pointer_.release(point, rect().contains(point) && !childAt(point))
            != ViewPointer::Finished::Nothing) {
            showPointer();
            invalidate();
        }
    }
    Page::mouseReleaseEvent(event);
}

void quorvel_animation::onDragJoints(bool on)
{
    for (QAction* key : jointKeys_)
        key->setEnabled(on);
    pointer_.setDragJoints(on);
    // Moves without a button reach the page only while joints can be dragged, so with "Drag
    // joints" off the page sees exactly the events it always saw.
    setMouseTracking(on);
    showPointer();
    invalidate();
}

void quorvel_animation::showPointer()
{
    if (pointer_.dragJoints())
        setCursor(pointer_.cursor());
    else
        unsetCursor();
}

void quorvel_animation::onBack()
{
    killTimer(AnimationTimer);
    updateData(true);
    // Set before the input page is made: its constructor restores the submitted linkage.
    records_.pageMode = PageMode::Returning;
    handOver([this] { return pages_.input(); });
}

void quorvel_animation::onHelp()
{
    // Not a hand-over: the timer keeps running and its ticks arrive through the help page's loop.
    openHelpPage(pages_);
}
