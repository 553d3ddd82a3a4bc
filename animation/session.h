// The rules of an animation on the view: what opening an animation resets, and what has to happen
// before each frame is drawn. Built on the model's movement rules (model/motion.h); the page, the
// benchmarks, the fuzzer, the clip generator and the tests all follow these, so each draws the
// frames the page draws.
#pragma once

#include "model/linkage.h"
#include "model/motion.h"
#include "records/linkage_history.h"
#include "records/view.h"

#include <QImage>

#include <span>

// The scale rule. A new animation's unit length is UnitLengthFactor times the distance of ground
// joint B from joint 1, and each frame's pixel scale makes that distance span GroundSpanOfView x
// zoom of the view square's width.
inline constexpr double UnitLengthFactor = 0.025;
inline constexpr double GroundSpanOfView = 0.3;

// The scale trackbar position a new animation opens with.
inline constexpr int OpeningScalePosition = 50;

// The zoom for a scale trackbar position 0 to 100: scalePos^2 / 2500 + 0.25.
double zoomFor(int scalePos);

// What a new animation page resets: the model's movement (openMotion at stepPos), the zoom of
// scalePos, the unit length from ground joint B of row 0 (so the model must be assembled first),
// joint radius 4, and no pan pending, pressed or active.
void openAnimation(LinkageModel& model, ViewState& view, int stepPos = OpeningStepPosition,
                   int scalePos = OpeningScalePosition);

// Puts joint 1 back at its default place on the square: a third across, two thirds down.
void recentreView(ViewState& view);

// The share of the view square's side that a framed motion spans: the rest stays free round it, so
// that the title line above and the figure and messages along the foot never cover it.
inline constexpr double FramedShareOfView = 0.75;

// Whether every joint of every solved row and every one of `points` (the fit's, in the model's
// frame) lies on the view square at the view's present scale and origin.
bool motionFitsView(const LinkageModel& model, const ViewState& view, std::span<const FitPoint> points);

// Frame all: the scale and origin that put every joint of every solved row and `points` in the
// middle FramedShareOfView of the view square at the view's zoom. The unit length takes the
// scale, so the scale trackbar goes on zooming from the framed view and later frames keep it, and
// later sweeps no longer re-centre the view, as after a press. False, and the view unchanged,
// when there is no extent to frame (nothing solved, or values that are not finite).
bool frameView(const LinkageModel& model, ViewState& view, std::span<const FitPoint> points);

// Sets the scale of the next frame from the zoom and unit length, and moves the origin by the
// pending pan for good (later pans add to it).
void placeView(ViewState& view);

// The animation page's rule before each frame: when sweepDue, sweeps the model first, and until
// the user has pressed on the page also re-centres the view and drops a pending pan; then
// placeView. The frame is then drawn from the model and view as they are.
void prepareFrame(LinkageModel& model, ViewState& view);

// The surface rule: the page's surface is made anew when its pixel (0, 0) is not white (the first
// frame of the process, or a frame that a panned or zoomed linkage drew over the corner) or when
// it is not at the pixel ratio the frame is drawn at (the page moved to another screen).
bool surfaceNeedsRenewal(const QImage& surface, double ratio);

// The page's step before each frame: a surface renewed by the surface rule, a square of the
// client's height with the origin at its default place, then prepareFrame.
void prepareSurface(LinkageModel& model, ViewState& view, int clientHeight, double devicePixelRatio);

// The animation page's paint: prepareSurface, then drawFrame (animation/frame_renderer.h) onto the
// surface. The surface has the page's device pixel ratio, so that a HiDPI screen shows it unscaled.
void paintFrame(LinkageModel& model, ViewState& view, const DrawingPens& pens, int clientHeight,
                double devicePixelRatio = 1.0);
