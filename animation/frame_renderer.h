// One frame of the linkage view: the white square, the title line, the red coupler curve, the
// ground rings, the links at the current step and the joint circles, drawn off-screen.
#pragma once

#include "model/linkage.h"
#include "records/view.h"

#include <QImage>

enum class TitleLine { Shown, Hidden };

// The title line's text (its colour, FrameTitleColor, is in records/view.h).
inline constexpr char FrameTitle[] = "Stephenson III Six-bar Linkage";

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

// The animation page's paint: makes the surface anew when its pixel (0, 0) is not white (the
// first frame of the process, or a frame that covered the corner), prepares the frame
// (prepareFrame: the sweep when one is due, the scale and the pan), then draws it onto the surface.
// The surface has the page's device pixel ratio, so that a HiDPI screen shows it unscaled.
void paintFrame(LinkageModel& model, ViewState& view, const DrawingPens& pens, int clientHeight,
                double devicePixelRatio = 1.0);
