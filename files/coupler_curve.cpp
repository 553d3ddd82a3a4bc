// The coupler curve as CSV and SVG text. Both are built into one std::string with std::to_chars
// numbers, because the batch command formats thousands of curves a second.
#include "files/coupler_curve.h"

#include "files/number_format.h"
#include "model/bounding_box.h"
#include "model/crank_angle.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame's colours: white ground, red curve, blue links and joint outlines.
constexpr char CurveColour[] = "#ff0000";
constexpr char LinkColour[] = "#0000ff";

// The links drawn at a step: the crank (joints 1-2) and the two links of each dyad, as figure
// joint numbers.
constexpr int Links[][2] = {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {5, 3}, {5, 6}, {6, 7}, {5, 8}, {8, 6}};
constexpr int GroundJoints[] = {1, 4, 7};
constexpr int MovingJoints[] = {2, 3, 5, 6};

bool finitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

void appendAttribute(std::string& out, const char* name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

}  // namespace

void appendCouplerCurveFields(std::string& out, const LinkageModel& model, int step)
{
    appendNumber(out, step);
    out += ',';
    appendNumber(out, crankDegrees(model, step));
    for (int joint = 1; joint <= JointCount; ++joint) {
        out += ',';
        appendNumber(out, jointX(model, step, joint));
        out += ',';
        appendNumber(out, jointY(model, step, joint));
    }
}

void appendCouplerCurveRow(std::string& out, const LinkageModel& model, int step)
{
    appendCouplerCurveFields(out, model, step);
    out += '\n';
}

std::string couplerCurveCsv(const LinkageModel& model)
{
    const int steps = solvedSteps(model);
    std::string out;
    // A row is at most 2 + 18 numbers of 24 characters.
    out.reserve(sizeof CouplerCurveCsvHeader + static_cast<std::size_t>(steps) * 200);
    out += CouplerCurveCsvHeader;
    for (int step = 0; step < steps; ++step)
        appendCouplerCurveRow(out, model, step);
    return out;
}

std::string couplerCurveSvg(const LinkageModel& model, int step)
{
    const int steps = solvedSteps(model);
    const bool linkageShown = step >= 0 && step < steps;

    BoundingBox bounds;
    for (int row = 0; row < steps; ++row)
        for (int joint = 1; joint <= JointCount; ++joint)
            bounds.add(jointX(model, row, joint), jointY(model, row, joint));
    // The ground joints stand where they are even when nothing could be solved.
    for (int joint : GroundJoints)
        bounds.add(jointX(model, 0, joint), jointY(model, 0, joint));
    const double spanX = bounds.width();
    const double spanY = bounds.height();
    double span = std::max(spanX, spanY);
    if (!(span > 0.0) || !std::isfinite(span))
        span = 1.0;
    // A margin of a tenth of the larger side keeps rings and line ends inside the picture. Sizes
    // are in units of an imagined 600-pixel picture, as the pens of the frame are in pixels.
    const double margin = span / 10;
    const double pixel = (span + 2 * margin) / 600;
    const double left = bounds.minX - margin;
    const double top = -(bounds.maxY + margin);  // y is turned upwards by the group's transform
    const double width = spanX + 2 * margin;
    const double height = spanY + 2 * margin;

    std::string out;
    out.reserve(1024 + static_cast<std::size_t>(steps) * 50);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    appendAttribute(out, "width", std::round(width / pixel));
    appendAttribute(out, "height", std::round(height / pixel));
    out += " viewBox=\"";
    appendNumber(out, left);
    out += ' ';
    appendNumber(out, top);
    out += ' ';
    appendNumber(out, width);
    out += ' ';
    appendNumber(out, height);
    out += "\">\n<title>";
    out += FrameTitle;
    out += "</title>\n";
    out += "<rect";
    appendAttribute(out, "x", left);
    appendAttribute(out, "y", top);
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    out += " fill=\"#ffffff\"/>\n";
    out += "<desc>Coupler curve (red) of joint 8 over ";
    appendNumber(out, steps);
    out += " solved steps; the linkage (blue) at step ";
    appendNumber(out, linkageShown ? step : -1);
    out += ". Linkage units, y up.</desc>\n";
    out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";

    // The curve, closed back to step 0 where the animation page closes it: a full turn from
    // angle 0, or a start past angle 0.
    out += "<polyline id=\"coupler-curve\" stroke=\"";
    out += CurveColour;
    out += '"';
    appendAttribute(out, "stroke-width", 2 * pixel);
    out += " points=\"";
    bool first = true;
    const auto point = [&](int row) {
        const double x = jointX(model, row, 8);
        const double y = jointY(model, row, 8);
        if (!finitePoint(x, y))
            return;
        if (!first)
            out += ' ';
        first = false;
        appendNumber(out, x);
        out += ',';
        appendNumber(out, y);
    };
    for (int row = 0; row < steps; ++row)
        point(row);
    if (steps > 0 && curveClosed(model))
        point(0);
    out += "\"/>\n";

    // A group of the linkage's shapes in its blue, white inside where they are closed.
    const auto openGroup = [&](const char* id, const char* fill, double strokeWidth) {
        out += "<g id=\"";
        out += id;
        out += '"';
        if (fill) {
            out += " fill=\"";
            out += fill;
            out += '"';
        }
        out += " stroke=\"";
        out += LinkColour;
        out += '"';
        appendAttribute(out, "stroke-width", strokeWidth);
        out += ">\n";
    };
    const auto circle = [&](double x, double y, double radius) {
        if (!finitePoint(x, y))
            return;
        out += "<circle";
        appendAttribute(out, "cx", x);
        appendAttribute(out, "cy", y);
        appendAttribute(out, "r", radius);
        out += "/>\n";
    };

    openGroup("ground-joints", "#ffffff", pixel);
    for (int joint : GroundJoints)
        circle(jointX(model, 0, joint), jointY(model, 0, joint), 8 * pixel);
    out += "</g>\n";

    if (linkageShown) {
        openGroup("links", nullptr, 3 * pixel);
        for (const auto& link : Links) {
            const double x1 = jointX(model, step, link[0]);
            const double y1 = jointY(model, step, link[0]);
            const double x2 = jointX(model, step, link[1]);
            const double y2 = jointY(model, step, link[1]);
            if (!finitePoint(x1, y1) || !finitePoint(x2, y2))
                continue;
            out += "<line";
            appendAttribute(out, "x1", x1);
            appendAttribute(out, "y1", y1);
            appendAttribute(out, "x2", x2);
            appendAttribute(out, "y2", y2);
            out += "/>\n";
        }
        out += "</g>\n";
    }

    openGroup("joints", "#ffffff", pixel);
    for (int joint : GroundJoints)
        circle(jointX(model, 0, joint), jointY(model, 0, joint), 4 * pixel);
    if (linkageShown) {
        for (int joint : MovingJoints)
            circle(jointX(model, step, joint), jointY(model, step, joint), 4 * pixel);
    }
    out += "</g>\n</g>\n</svg>\n";
    return out;
}
