// Reading and checking the target points of a fit.
#include "fit/target_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fit {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t comma = line.find(',');
        out.push_back(trimmed(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return out;
        line.remove_prefix(comma + 1);
    }
}

// The whole field as one number in the C locale; from_chars reads "inf" and "nan" too, which the
// check refuses afterwards by name.
bool readNumber(std::string_view field, double& value)
{
    if (field.empty())
        return false;
    if (field.front() == '+')  // from_chars takes no plus sign; a user may write one
        field.remove_prefix(1);
    const char* end = field.data() + field.size();
    const auto [next, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && next == end;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

TargetPointsReading readTargetPoints(std::string_view text)
{
    TargetPoints targets;
    bool headerSeen = false;
    bool timed = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const std::vector<std::string_view> parts = fields(line);
        if (!headerSeen) {
            headerSeen = true;
            timed = parts.size() == 3 && parts[2] == "crank_deg";
            if (parts.size() < 2 || parts.size() > 3 || parts[0] != "x" || parts[1] != "y"
                || (parts.size() == 3 && !timed))
                return {std::nullopt, where + "the header must be x,y or x,y,crank_deg, not " + quoted(line)};
            continue;
        }
        if (parts.size() != (timed ? 3u : 2u))
            return {std::nullopt,
                    where + (timed ? "three" : "two") + " numbers expected, not " + quoted(line)};
        // A file with more points than a fit takes is refused here, before the rest is read.
        if (static_cast<int>(targets.points.size()) == MaxTargetPoints)
            return {std::nullopt, "more than " + std::to_string(MaxTargetPoints) + " points"};
        double values[3] = {0, 0, 0};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!readNumber(parts[k], values[k]))
                return {std::nullopt, where + quoted(parts[k]) + " is not a number"};
        }
        targets.points.push_back({values[0], values[1]});
        if (timed)
            targets.crankDegrees.push_back(values[2]);
    }
    if (!headerSeen)
        return {std::nullopt, "no points: the header x,y and one point a line are expected"};
    if (std::string error = checkTargetPoints(targets); !error.empty())
        return {std::nullopt, error};
    return {std::move(targets), {}};
}

std::string checkTargetPoints(const TargetPoints& targets)
{
    const std::vector<TargetPoint>& points = targets.points;
    const int count = static_cast<int>(points.size());
    if (count < MinTargetPoints)
        return std::to_string(count) + (count == 1 ? " point" : " points") + ": a fit needs at least "
            + std::to_string(MinTargetPoints);
    if (count > MaxTargetPoints)
        return std::to_string(count) + " points: a fit takes at most " + std::to_string(MaxTargetPoints);
    if (!targets.crankDegrees.empty() && targets.crankDegrees.size() != points.size())
        return "every point needs its crank angle, or none does";
    for (int k = 0; k < count; ++k) {
        const std::string which = "point " + std::to_string(k + 1);
        if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y))
            return which + " is not a finite number";
        if (!targets.crankDegrees.empty() && !std::isfinite(targets.crankDegrees[k]))
            return which + ": its crank angle is not a finite number";
    }
    // Before the repeats, which would otherwise name only the first two of them.
    if (!(pointSpan(points) > 0))
        return "all " + std::to_string(count) + " points are the same point: there is no path to fit";
    // Differences of huge coordinates overflow to infinity; the fit works in units of the span.
    if (!std::isfinite(pointSpan(points)))
        return "the points lie too far apart to measure";
    for (int k = 1; k < count; ++k) {
        if (points[k].x == points[k - 1].x && points[k].y == points[k - 1].y)
            return "points " + std::to_string(k) + " and " + std::to_string(k + 1) + " are the same point";
    }
    return {};
}

PointBox pointBox(const std::vector<TargetPoint>& points)
{
    if (points.empty())
        return {};
    PointBox box{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const TargetPoint& p : points) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

double pointSpan(const std::vector<TargetPoint>& points) { return pointBox(points).span(); }

}  // namespace fit
