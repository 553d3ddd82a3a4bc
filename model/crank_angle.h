// The crank's angle at a stored row, one rule for every place that reports it: the crank_deg
// column of the curve's and the kinematics' CSV and JSON, and the Kinematics window's axis.
// Standard C++ only.
#pragma once

#include "model/linkage.h"

// The direction of the crank from joint 1 to joint 2 at row `step`, in degrees, -180 to 180: the
// crank_deg column.
double crankDegrees(const LinkageModel& model, int step);

// The same direction carried on over whole turns as the sweep turned the crank, for a plot that
// must not jump from 180 to -180 in the middle of a full turn: crankDegrees plus the whole turns
// that bring it nearest the row's recorded angle index times the step angle. Equal to
// crankDegrees while the crank is within a half turn of angle 0 (a rocker about angle 0, the first
// half of a full turn), a whole number of turns from it beyond.
double sweptCrankDegrees(const LinkageModel& model, int step);
