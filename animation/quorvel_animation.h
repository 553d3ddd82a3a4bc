// The animation page: the linkage moving over its coupler curve, with Animate, Stop, the speed,
// step-size and scale trackbars, the pan by dragging, Back, Exit and Help.
#pragma once

#include "animation/fit_points.h"
#include "animation/session.h"
#include "animation/view_pointer.h"
#include "platform/page.h"
#include "records/pages.h"
#include "records/process_records.h"

#include <vector>

class QAction;

// The template of the animation page: caption, size and every control in creation order.
const platform::DialogTemplate& animationTemplate();

// The speed trackbar's formula, for positions 0 to 100 (the scale's, zoomFor, is in session.h).
int timerPeriodFor(int speedPos);  // milliseconds: 1000 / (speedPos / 10 + 1), integer

class quorvel_animation : public platform::Page {
public:
    // The control ids of template 138.
    static constexpr int IDC_SLIDER1 = 1007;  // speed
    static constexpr int IDC_SLIDER2 = 1008;  // step size
    static constexpr int IDC_SLIDER3 = 1009;  // scale
    static constexpr int IDC_animate = 1023;
    static constexpr int IDC_back = 1030;
    static constexpr int IDC_stop = 1031;
    static constexpr int IDC_help = 1049;

    quorvel_animation(ProcessRecords& records, Pages& pages);
    ~quorvel_animation() override;

    int speedPos;  // speed trackbar IDC_SLIDER1
    int stepPos;   // step-size trackbar IDC_SLIDER2
    int scalePos;  // scale trackbar IDC_SLIDER3

    // What the page says of the last place a joint was dragged to that it refused; empty otherwise.
    const QString& dragRefusal() const { return pointer_.refusal(); }
    // What the page warns of the linkage the last drag made (a crank that no longer turns fully).
    const QString& dragWarning() const { return pointer_.warning(); }

    // The figure shown beside the fit's points: the largest distance from the curve to them, in the
    // linkage's units, as of the last paint.
    double fitPointsDistance() const { return fitPoints_.distance(); }

    // The animation timer.
    static constexpr int AnimationTimer = 1;

protected:
    void doDataExchange(platform::DataExchange& exchange) override;
    void onPaint(QPainter& painter) override;
    void onTimer(int id) override;
    void onDestroy() override;
    void onLButtonDown(QPoint point) override;
    void onLButtonUp(QPoint point) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onBack();
    void onAnimate();
    void onStop();
    void onHelp();
    void onSpeedReleased();
    void onStepSizeReleased();
    void onScaleReleased();
    void onDragJoints(bool on);
    void showPointer();
    void addJointKeys();
    void onJointKey(QPoint by);
    void paintDragMarks(QPainter& painter);
    void showLinkageState(const LinkageState& state);
    void onFrameAll();

    ProcessRecords& records_;
    Pages& pages_;
    ViewPointer pointer_;
    // The keys of the keyboard's drag; they take their keys from the trackbars only while "Drag
    // joints" is on.
    std::vector<QAction*> jointKeys_;
    // The fit's points and their distance from the curve, drawn over the frame.
    FitPointsLayer fitPoints_;
    // Frame all is asked for: the next paint, once the sweep is done, frames the motion.
    bool frameDue_ = false;
    // A fitted or opened linkage: the first paint after its sweep frames it when it is not in view.
    bool frameCheckDue_ = false;
};
