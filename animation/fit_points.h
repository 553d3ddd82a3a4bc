// The points of a fit over the animation page's frame: small crosses where the view puts them, and
// the largest distance from the drawn coupler curve to them.
#pragma once

#include "model/linkage.h"
#include "model/motion.h"
#include "records/linkage_history.h"
#include "records/view.h"

#include <QPainter>

#include <vector>

// The largest distance, in model units, from the drawn coupler curve to the points (the measure
// the fit judges by, distanceToCurve); infinite when nothing is solved or there is no point.
double largestCurveDistance(const LinkageModel& model, const std::vector<FitPoint>& points);

// The larger side of the points' bounding box, in model units: what a distance of the fit is a
// share of; 0 for fewer than two distinct points.
double pointsSpan(const std::vector<FitPoint>& points);

// A cross of a few pixels at each point, at the view's scale and origin (logical pixels).
void drawFitPoints(QPainter& painter, const ViewState& view, const std::vector<FitPoint>& points);

// The fit's points as the page shows them over its frame: the crosses, and at the foot of the view
// the largest distance from the curve to them, in the linkage's units and as a share of their span.
class FitPointsLayer {
public:
    // Nothing at all without points.
    void paint(QPainter& painter, const LinkageModel& model, const ViewState& view,
               const std::vector<FitPoint>& points);
    // The largest distance, in the linkage's units, as of the last paint that showed points.
    double distance() const { return distance_; }

private:
    // The distance, and the sweep and the points it was measured with: it is measured again only
    // when one of them changed, not on every tick.
    double distance_ = 0.0;
    SweepWatch measuredSweep_;
    std::vector<FitPoint> measuredPoints_;
};
