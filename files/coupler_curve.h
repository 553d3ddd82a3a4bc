// The coupler curve leaving the program: the curve as CSV rows and as an SVG picture of curve and linkage. Joints are numbered as the
// input page's figure (1 to 8, 8 the coupler point), in the linkage's units with y up.
#pragma once

#include "model/linkage.h"
#include "model/motion.h"

#include <array>
#include <string>

inline constexpr char CouplerCurveCsvHeader[]
    = "step,crank_deg,x1,y1,x2,y2,x3,y3,x4,y4,x5,y5,x6,y6,x7,y7,x8,y8\n";

// crank_deg, x1, y1, ..., x8, y8: the coupler curve's columns after its step.
inline constexpr int CouplerCurveValueCount = 1 + 2 * JointCount;
std::array<double, CouplerCurveValueCount> couplerCurveValues(const LinkageModel& model, int step);

// Appends the CSV row of solved step `step` (0 to stepCount - 1), its crank_deg by crankDegrees
// (model/crank_angle.h), ending in a newline; the Fields form leaves the row open for more
// columns.
void appendCouplerCurveFields(std::string& out, const LinkageModel& model, int step);
void appendCouplerCurveRow(std::string& out, const LinkageModel& model, int step);

// The header and one row per solved step, in sweep order.
std::string couplerCurveCsv(const LinkageModel& model);

// An SVG 1.1 document of the curve (the rows of couplerCurveCsv, closed back to step 0 where the
// animation page closes it) and of the linkage at solved step `step` (none when it is out of
// range), in the frame's colours. Drawn in linkage units, y up, with a viewBox round every solved
// joint and a margin.
std::string couplerCurveSvg(const LinkageModel& model, int step);
