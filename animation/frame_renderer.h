// One frame of the linkage view: the white square, the title line, the red coupler curve, the
// ground rings, the links at the current step and the joint circles, drawn off-screen.
#pragma once

#include "model/linkage.h"
#include "records/view.h"

#include <QImage>
#include <QPointF>

enum class TitleLine { Shown, Hidden };

// The title line shows FrameTitle (model/linkage.h) in FrameTitleColor (records/view.h).

// Draws one frame of row model.currentFrame onto target, a square of logical side view.viewWidth
// (device side times the target's device pixel ratio, drawn at device resolution), at the scale
// and origin that placeView (animation/session.h) set: background, title, curve, rings, links and
// joint circles in that order. A currentFrame at or past stepCount shows the
// last solved step; with no solved step only the curve's start, the rings and the pivot are drawn.
void drawFrame(QImage& target, const LinkageModel& model, const ViewState& view, const DrawingPens& pens,
               TitleLine title = TitleLine::Shown);
// The same frame on another paint device (an SVG generator, a printer), in logical pixels.
void drawFrame(QPaintDevice& target, const LinkageModel& model, const ViewState& view,
               const DrawingPens& pens, TitleLine title = TitleLine::Shown);

// The device pixel ratio a frame of the given logical side is drawn at: the screen's ratio while
// it is in a range where the surface stays a sensible size, else 1, and the page scales the image.
double frameRatio(double devicePixelRatio, int side);

// Where joint `joint` of the figure (1 to JointCount) stands in the frame drawFrame draws of the
// same model and view, in logical view pixels (y down); not finite when the model or view holds
// values that are not. Ground joints at step 0, the others at the shown step.
QPointF jointInFrame(const LinkageModel& model, const ViewState& view, int joint);

// The radius of joint `joint`'s mark: a ring twice the joint radius round the ground joints 1, 4 and
// 7, the joint circle elsewhere; the coupler point has no circle and counts as one of that size.
double jointMarkRadius(const ViewState& view, int joint);

// How far from its mark (joint circle, ground ring, the coupler point) a point still takes a joint.
inline constexpr double JointGrabMargin = 3.0;

// The joint of the shown frame whose mark lies within JointGrabMargin pixels of `point` (logical
// view pixels), the nearest one when marks overlap; 0 when the point is on empty view or nothing
// is solved.
int jointAt(const LinkageModel& model, const ViewState& view, QPointF point);
