// The points of a fit over the animation page's frame: small crosses where the view puts them, and
// the largest distance from the drawn coupler curve to them.
#pragma once

#include "model/linkage.h"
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
