// One frame of the linkage view: the white square, the title line, the red coupler curve, the
// ground rings, the links at the current step and the joint circles, drawn off-screen.
#pragma once

#include "model/linkage.h"
#include "records/view.h"

#include <QImage>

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
