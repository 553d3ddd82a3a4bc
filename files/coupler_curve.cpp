// The coupler curve as CSV and SVG text. Both are built into one std::string with std::to_chars
// numbers, because the batch command formats thousands of curves a second.
#include "files/coupler_curve.h"

#include "files/number_format.h"
#include "model/bounding_box.h"
#include "model/crank_angle.h"
#include "model/figure.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame's colours: white ground, red curve, blue links and joint outlines.
constexpr char CurveColour[] = "#ff0000";
constexpr char LinkColour[] = "#0000ff";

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

std::array<double, CouplerCurveValueCount> couplerCurveValues(const LinkageModel& model, int step)
{
    std::array<double, CouplerCurveValueCount> values;
    std::size_t column = 0;
    values[column++] = crankDegrees(model, step);
    for (int joint = 1; joint <= JointCount; ++joint) {
        values[column++] = jointX(model, step, joint);
        values[column++] = jointY(model, step, joint);
    }
    return values;
}

void appendCouplerCurveFields(std::string& out, const LinkageModel& model, int step)
{
    appendNumber(out, step);
    appendNumberFields(out, couplerCurveValues(model, step));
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
    out.reserve(sizeof CouplerCurveCsvHeader
                + static_cast<std::size_t>(steps) * csvRowCapacity(CouplerCurveValueCount));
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
    const LinkageFigure figure = linkageFigure(model);
    const auto groundOf = [&](int slot) { return figure.ground[static_cast<std::size_t>(slot)]; };
    for (int slot = 0; slot < JointCount; ++slot)
        if (groundOf(slot))
            bounds.add(model.pointX[0][slot], model.pointY[0][slot]);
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
        const double x = model.pointX[row][figure.couplerSlot];
        const double y = model.pointY[row][figure.couplerSlot];
        if (!finitePoint(x, y))
            return;
        if (!first)
            out += ' ';
        first = false;
        appendNumber(out, x);
        out += ',';
        appendNumber(out, y);
    };
    for (int i = 0; i < figure.curvePointCount(); ++i)
        point(figure.curveRow(i));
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

    // Ground joints at row 0, the moving joints at the step shown; the coupler point has no circle.
    const auto circles = [&](bool ground, int row, double radius) {
        for (int slot = 0; slot < figure.jointSlotCount(); ++slot)
            if (groundOf(slot) == ground)
                circle(model.pointX[row][slot], model.pointY[row][slot], radius);
    };
    openGroup("ground-joints", "#ffffff", pixel);
    circles(true, 0, 8 * pixel);
    out += "</g>\n";

    if (linkageShown) {
        openGroup("links", nullptr, 3 * pixel);
        for (int k = 0; k < figure.linkCount; ++k) {
            const FigureLink& link = figure.links[static_cast<std::size_t>(k)];
            const double x1 = model.pointX[step][link.from];
            const double y1 = model.pointY[step][link.from];
            const double x2 = model.pointX[step][link.to];
            const double y2 = model.pointY[step][link.to];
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
    circles(true, 0, 4 * pixel);
    if (linkageShown)
        circles(false, step, 4 * pixel);
    out += "</g>\n</g>\n</svg>\n";
    return out;
}
