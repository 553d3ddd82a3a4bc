// One frame of the linkage view: the white square, the title line, the red coupler curve, the
// ground rings, the links at the current step and the joint circles, drawn off-screen.
#pragma once

#include "model/linkage.h"

#include <QImage>
#include <QPen>

// The view of the animation page. It outlives every page: a page opened again finds the surface
// and the origin that the previous one left.
struct ViewState {
    QImage surface;        // the off-screen square, viewWidth x viewHeight logical pixels
    int viewWidth = 0;     // the client height (logical pixels) when the surface was made
    int viewHeight = 0;
    int originX = 0;       // surface position of joint 1, the model origin
    int originY = 0;
    int panDX = 0;         // pending pan, added to the origin by the next frame
    int panDY = 0;
    int pressX = 0;        // client point of the last press that started a pan
    int pressY = 0;
    int panActive = 0;     // 1 once the page was pressed: sweeps stop re-centring the view
    double zoom = 0.0;
    double pixelScale = 0.0;   // pixels per model unit, recomputed every frame
    double jointRadius = 0.0;
    double unitLength = 0.0;
};

// The four solid pens shared by the animation page and the input page's sketch.
struct DrawingPens {
    QPen whitePen;   // 2 px white: outline of the white square
    QPen linkPen;    // 3 px blue: crank and links
    QPen jointPen;   // 1 px blue: outlines of the joint circles
    QPen curvePen;   // 2 px red: the coupler curve
    static DrawingPens standard();
};

enum class TitleLine { Shown, Hidden };

// The title line's text and colour, and where its top-left corner sits.
inline constexpr char FrameTitle[] = "Stephenson III Six-bar Linkage";
inline constexpr QRgb FrameTitleColor = 0xFF00B43C;   // RGB(0, 180, 60)

// Draws one frame of row model.currentFrame onto target, a square of logical side view.viewWidth
// (device side times the target's device pixel ratio, drawn at device resolution): sets
// view.pixelScale, applies and clears the pending pan, then paints background, title, curve,
// rings, links and joint circles in that order. A currentFrame at or past stepCount shows the
// last solved step; with no solved step only the curve's start, the rings and the pivot are drawn.
void drawFrame(QImage& target, const LinkageModel& model, ViewState& view, const DrawingPens& pens,
               TitleLine title = TitleLine::Shown);
// The same frame on another paint device (an SVG generator, a printer), in logical pixels.
void drawFrame(QPaintDevice& target, const LinkageModel& model, ViewState& view, const DrawingPens& pens,
               TitleLine title = TitleLine::Shown);

// The animation page's paint: makes the surface anew when its pixel (0, 0) is not white (the
// first frame of the process, or a frame that covered the corner), sweeps the model when the
// animation has not started or the step size changed, then draws the frame onto the surface.
// The surface has the page's device pixel ratio, so that a HiDPI screen shows it unscaled.
void paintFrame(LinkageModel& model, ViewState& view, const DrawingPens& pens, int clientHeight,
                double devicePixelRatio = 1.0);

// The font the title line is written in (the off-screen surface's default font).
QFont frameTitleFont();
