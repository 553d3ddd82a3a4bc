// Reading and checking the target points of a fit.
#include "fit/target_points.h"

#include "model/message_text.h"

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

std::string plural(int count) { return std::to_string(count) + (count == 1 ? " point" : " points"); }

// The crank passes each angle once a turn, so angles a whole number of turns apart are one.
bool sameCrankAngle(double first, double second) { return std::remainder(first - second, 360.0) == 0; }

// checkTargetPoints, naming point k as line lines[k] of its file when the points were read from one.
std::string checked(const TargetPoints& targets, const std::vector<int>& lines)
{
    const std::vector<TargetPoint>& points = targets.points;
    const int count = static_cast<int>(points.size());
    if (count < MinTargetPoints)
        return plural(count) + ": a fit needs at least " + std::to_string(MinTargetPoints);
    if (count > MaxTargetPoints)
        return plural(count) + ": a fit takes at most " + std::to_string(MaxTargetPoints);
    const bool timed = !targets.crankDegrees.empty();
    if (timed && targets.crankDegrees.size() != points.size())
        return "every point needs its crank angle, or none does";
    for (int k = 0; k < count; ++k) {
        const std::string which = "point " + std::to_string(k + 1);
        if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y))
            return which + " is not a finite number";
        if (timed && !std::isfinite(targets.crankDegrees[k]))
            return which + ": its crank angle is not a finite number";
    }
    const double span = pointSpan(points);
    // Before the repeats, which would otherwise name only the first two of them.
    if (!(span > 0))
        return "all " + std::to_string(count) + " points are the same point: there is no path to fit";
    // Differences of huge coordinates overflow to infinity; the fit works in units of the span.
    if (!(span <= MaxPointSpan))
        return "the points lie too far apart to measure";
    if (!(span >= MinPointSpan))
        return "the points lie too close together to measure";
    for (int k = 1; k < count; ++k) {
        if (points[k].x == points[k - 1].x && points[k].y == points[k - 1].y)
            return "points " + std::to_string(k) + " and " + std::to_string(k + 1) + " are the same point";
    }
    if (timed) {
        const auto number = [&](int k) { return std::to_string(lines.empty() ? k + 1 : lines[k]); };
        for (int k = 1; k < count; ++k) {
            for (int j = 0; j < k; ++j) {
                const bool samePlace = points[j].x == points[k].x && points[j].y == points[k].y;
                if (!samePlace && sameCrankAngle(targets.crankDegrees[j], targets.crankDegrees[k]))
                    return (lines.empty() ? "points " : "lines ") + number(j) + " and " + number(k)
                        + ": two places at one crank angle";
            }
        }
    }
    return {};
}

}  // namespace

TargetPointsReading readTargetPoints(std::string_view text)
{
    if (text.size() > MaxPointsFileBytes)
        return {std::nullopt, "the file is larger than " + megabytesText(MaxPointsFileBytes)};
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);
    TargetPoints targets;
    std::vector<int> lines;
    bool headerSeen = false;
    bool timed = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Published benchmark files open with `#` lines saying where the points come from, and some
        // note a source between the points too.
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const std::vector<std::string_view> parts = fields(line);
        if (!headerSeen) {
            headerSeen = true;
            timed = parts.size() == 3 && parts[2] == "crank_deg";
            if (parts.size() < 2 || parts.size() > 3 || parts[0] != "x" || parts[1] != "y"
                || (parts.size() == 3 && !timed))
                return {std::nullopt,
                        where + "the header must be x,y or x,y,crank_deg, not " + quotedInput(line)};
            continue;
        }
        if (parts.size() != (timed ? 3u : 2u))
            return {std::nullopt,
                    where + (timed ? "three" : "two") + " numbers expected, not " + quotedInput(line)};
        // A file with more points than a fit takes is refused here, before the rest is read.
        if (static_cast<int>(targets.points.size()) == MaxTargetPoints)
            return {std::nullopt, "more than " + std::to_string(MaxTargetPoints) + " points"};
        double values[3] = {0, 0, 0};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!readNumber(parts[k], values[k]))
                return {std::nullopt, where + quotedInput(parts[k]) + " is not a number"};
        }
        targets.points.push_back({values[0], values[1]});
        if (timed)
            targets.crankDegrees.push_back(values[2]);
        lines.push_back(lineNumber);
    }
    if (!headerSeen)
        return {std::nullopt, "no points: the header x,y and one point a line are expected"};
    if (std::string error = checked(targets, lines); !error.empty())
        return {std::nullopt, error};
    return {std::move(targets), {}};
}

std::string checkTargetPoints(const TargetPoints& targets) { return checked(targets, {}); }

BoundingBox pointBox(const std::vector<TargetPoint>& points)
{
    BoundingBox box;
    for (const TargetPoint& p : points)
        box.add(p.x, p.y);
    return box;
}

double pointSpan(const std::vector<TargetPoint>& points) { return pointBox(points).span(); }

bool crankAnglesInOrder(const std::vector<double>& crankDegrees)
{
    // Each angle within a turn (exactly: fmod rounds nothing), so that huge angles neither overflow
    // nor lose their place, and the steps from one point to the next going each way round.
    const auto withinTurn = [](double degrees) {
        const double angle = std::fmod(degrees, 360.0);
        return angle < 0 ? angle + 360 : angle;
    };
    double forward = 0;
    double backward = 0;
    for (std::size_t k = 1; k < crankDegrees.size(); ++k) {
        const double step = withinTurn(crankDegrees[k]) - withinTurn(crankDegrees[k - 1]);
        const double up = step < 0 ? step + 360 : step;
        forward += up;
        backward += up == 0 ? 0 : 360 - up;
    }
    // A last point at the first's angle, a whole turn on, closes the turn and stays in it; the
    // allowance is for the rounding of the sums, far below any angle a file means.
    constexpr double Turn = 360 + 1e-9;
    return forward <= Turn || backward <= Turn;
}

}  // namespace fit
