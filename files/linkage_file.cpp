// Reading and writing the linkage file. The reader parses the whole text first and then checks
// every entry before it builds the record, so a refused file leaves nothing half taken over.
#include "files/linkage_file.h"

#include "files/number_format.h"
#include "model/message_text.h"

#include "files/json_reader.h"

#include <algorithm>
#include <cmath>

namespace {

using Kind = JsonValue::Kind;

// An integer from 0 to MaxClickCoordinate: JSON has one number type, so 12 and 12.0 are the
// same value here.
std::optional<int> coordinate(const JsonValue* value)
{
    // A null pointer is accepted and gives nullopt, as any value that is not a number does.
    if (!value || value->kind != Kind::Number)
        return std::nullopt;
    // NaN, which the parser stores for a number out of range, fails the range test because it is
    // written as a negated "inside". The conversion to int is therefore reached only by whole
    // values in range: 12.0 gives 12, while 12.5 and -1 give nullopt.
    const double v = value->number;
    if (!(v >= 0.0 && v <= MaxClickCoordinate) || v != std::floor(v))
        return std::nullopt;
    return static_cast<int>(v);
}

bool finiteNumber(const JsonValue& value)
{
    return value.kind == Kind::Number && std::isfinite(value.number);
}

// The "fit" entry: an object of "origin" and "points", nothing else.
std::string readFitPoints(const JsonValue& value, LinkageFilePoints& fit)
{
    if (value.kind != Kind::Object)
        return "\"fit\" is not an object";
    // Unknown keys are looked for before the required ones, so a misspelt "orgin" is reported by
    // its own name and not as a missing origin.
    for (const auto& [key, entry] : value.members) {
        if (key != "origin" && key != "points")
            return "unknown entry " + quotedInput(key) + " in \"fit\"";
    }
    const JsonValue* origin = value.member("origin");
    if (!origin || origin->kind != Kind::Array || origin->items.size() != 2 || !finiteNumber(origin->items[0])
        || !finiteNumber(origin->items[1]))
        return "the fit's \"origin\" is not a pair of finite numbers";
    fit.originX = origin->items[0].number;
    fit.originY = origin->items[1].number;

    const JsonValue* points = value.member("points");
    if (!points || points->kind != Kind::Array || points->items.empty())
        return "the fit's \"points\" are not a list of points";
    if (points->items.size() > MaxLinkageFilePoints)
        return "the fit has more than " + std::to_string(MaxLinkageFilePoints) + " points";
    // The first point says whether the fit was given crank angles; every other says the same.
    const JsonValue& first = points->items.front();
    // A first entry that is not an array of three falls back to width 2. If it is no pair either,
    // such as [1, 2, 3, 4], the loop refuses it as point 1. After a first point of three numbers,
    // a second of two is refused as point 2.
    const std::size_t width = first.kind == Kind::Array && first.items.size() == 3 ? 3 : 2;
    const char* shape = width == 3 ? "[x, y, crank_deg]" : "[x, y]";
    for (std::size_t k = 0; k < points->items.size(); ++k) {
        const JsonValue& point = points->items[k];
        const std::string which = "fit point " + std::to_string(k + 1);
        if (point.kind != Kind::Array || point.items.size() != width
            || !std::all_of(point.items.begin(), point.items.end(), finiteNumber))
            return which + " is not " + shape + " of finite numbers";
        const CurvePoint at{point.items[0].number, point.items[1].number};
        // Where the page draws it, in the linkage's frame: a point and an origin that are each
        // finite may still lie further apart than a double reaches.
        if (!std::isfinite(at.x - fit.originX) || !std::isfinite(at.y - fit.originY))
            return which + " lies too far from the origin";
        // crankDegrees ends up either empty or as long as points, the pairing by index that
        // writeLinkageFile relies on.
        fit.points.push_back(at);
        if (width == 3)
            fit.crankDegrees.push_back(point.items[2].number);
    }
    return {};
}

}  // namespace

// Numbers are compared with ==, so 0 equals -0 and a record holding NaN does not equal even
// itself. The four-iterator std::equal also compares the lengths, so a list that is only the
// beginning of the other is unequal.
bool LinkageFilePoints::operator==(const LinkageFilePoints& other) const
{
    const auto samePoint = [](const CurvePoint& p, const CurvePoint& q) { return p.x == q.x && p.y == q.y; };
    return originX == other.originX && originY == other.originY && crankDegrees == other.crankDegrees
        && std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(), samePoint);
}

// Returns an empty string on success and otherwise the message for the user. Dimensions are stored
// as they are read, so after an error the set may be partly overwritten and should be dropped.
std::string readDimensions(const JsonValue* value, DimensionSet& dimensions)
{
    if (!value)
        return "\"dimensions\" is missing";
    if (value->kind != Kind::Object)
        return "\"dimensions\" is not an object";
    for (const DimensionName& dimension : DimensionNames) {
        const JsonValue* entry = value->member(dimension.name);
        if (!entry)
            return std::string("dimension \"") + dimension.name + "\" is missing";
        // A number beyond the range of a double reads as NaN.
        if (entry->kind != Kind::Number || !std::isfinite(entry->number))
            return std::string("dimension \"") + dimension.name + "\" is not a finite number";
        // dimension.value is a pointer to a member of DimensionSet, so the one table of names
        // drives reading, writing and checking alike.
        dimensions.*dimension.value = entry->number;
    }
    // Runs after the required names were found, so a misspelt dimension is reported first as the
    // missing one. This message is left for entries beyond a complete set.
    for (const auto& [key, entry] : value->members) {
        bool known = false;
        for (const DimensionName& dimension : DimensionNames)
            known = known || key == dimension.name;
        if (!known)
            return "unknown dimension " + quotedInput(key);
    }
    return {};
}

// Joints count from 1 and the list's items from 0, so the first pair goes to clickX[1] and
// clickY[1]; index 0 is not written.
std::string readClicks(const JsonValue& value, InputSketch& sketch)
{
    if (value.kind != Kind::Array || value.items.size() != JointCount)
        return "\"clicks\" is not eight pairs of integers";
    for (int k = 1; k <= JointCount; ++k) {
        const JsonValue& click = value.items[static_cast<std::size_t>(k - 1)];
        const std::string which = "click " + std::to_string(k);
        if (click.kind != Kind::Array || click.items.size() != 2)
            return which + " is not a pair of integers";
        const std::optional<int> x = coordinate(&click.items[0]);
        const std::optional<int> y = coordinate(&click.items[1]);
        if (!x || !y)
            return which + " is not a pair of integers from 0 to " + std::to_string(MaxClickCoordinate);
        sketch.clickX[k] = *x;
        sketch.clickY[k] = *y;
    }
    // Set only after all the pairs have passed, so a refused list never marks the sketch as
    // complete.
    sketch.clickCount = JointCount;
    return {};
}

void appendDimensionsEntry(std::string& out, const DimensionSet& dimensions, DimensionsBraces braces)
{
    const bool padded = braces == DimensionsBraces::Padded;
    // The opening text already holds the quote of the first name, and every later name brings its
    // own with the comma. Two dimensions a and b come out padded as "dimensions": { "a": 1, "b": 2
    // }. Names go out without escaping, so the table must not hold a quote or a backslash. The
    // separator before and after the entry is the caller's.
    out += padded ? "\"dimensions\": { \"" : "\"dimensions\": {\"";
    bool first = true;
    for (const DimensionName& dimension : DimensionNames) {
        if (!first)
            out += ", \"";
        first = false;
        out += dimension.name;
        out += "\": ";
        appendJsonNumber(out, dimensions.*dimension.value);
    }
    out += padded ? " }" : "}";
}

// A file without clicks gives a value-initialised sketch, so callers need no case of their own for
// it.
InputSketch assemblySketch(const LinkageFile& file)
{
    if (file.clicks)
        return *file.clicks;
    return InputSketch{};
}

// Clicks are kept only when all the joints have one; an unfinished sketch leaves both the clicks
// and the sketch size unset. That keeps to the writer's rule that a size comes with clicks. No fit
// is set here.
LinkageFile linkageFileOf(const DimensionSet& dimensions, const InputSketch& sketch)
{
    LinkageFile file;
    file.dimensions = dimensions;
    if (sketch.clickCount == JointCount) {
        // Only the joints' clicks, their count and a positive area size are carried over, not the
        // whole sketch, so whatever else it holds does not get into the record.
        InputSketch clicks{};
        clicks.clickCount = JointCount;
        for (int k = 1; k <= JointCount; ++k) {
            clicks.clickX[k] = sketch.clickX[k];
            clicks.clickY[k] = sketch.clickY[k];
        }
        if (sketch.inputAreaSize > 0) {
            clicks.inputAreaSize = sketch.inputAreaSize;
            file.sketchSize = sketch.inputAreaSize;
        }
        file.clicks = clicks;
    }
    return file;
}

// Goes from the outside in: size, JSON syntax, format, version, names of the entries, then their
// contents. The first failure returns no file and one message; success returns the file with an
// empty message. Later steps rely on earlier ones, since a member can be looked up only once the
// top value is known to be an object.
LinkageFileReading readLinkageFile(std::string_view bytes)
{
    // Tested before parsing, so the tree built in memory is bounded by the size limit.
    if (bytes.size() > MaxLinkageFileBytes)
        return {std::nullopt, "the file is larger than " + megabytesText(MaxLinkageFileBytes)};

    const JsonParse parse = parseJson(bytes);
    if (!parse.error.empty())
        return {std::nullopt, "not JSON (" + parse.error + " at byte " + std::to_string(parse.offset) + ")"};
    const JsonValue& top = parse.value;
    if (top.kind != Kind::Object)
        return {std::nullopt, "not a linkage file (no JSON object)"};

    // The format is tested before the version and the entries, so some other program's JSON is
    // called not a linkage file instead of being blamed for an unknown entry.
    const JsonValue* format = top.member("format");
    if (!format || format->kind != Kind::String || format->text != LinkageFileFormat)
        return {std::nullopt,
                std::string("not a linkage file (\"format\" is not \"") + LinkageFileFormat + "\")"};
    const JsonValue* version = top.member("version");
    if (!version || version->kind != Kind::Number)
        return {std::nullopt, "\"version\" is missing or not a number"};
    // Comes before the check of the entry names, so a file from a later version is reported as
    // newer even when it holds entries unknown here.
    if (version->number > LinkageFileVersion)
        return {std::nullopt,
                "version " + formatNumber(version->number) + " is newer than this program reads (version "
                    + std::to_string(LinkageFileVersion) + ")"};
    // Compared as doubles without a conversion, so a fraction is not rounded to a known version.
    // NaN passes the test for a newer version, as every > with it is false, and is stopped here.
    if (version->number != 1 && version->number != FitPointsFileVersion)
        return {std::nullopt, "unknown version " + formatNumber(version->number)};

    // Each version knows its own entries: "fit" in a version 1 file is as unknown as it always was.
    const bool fitKnown = version->number >= FitPointsFileVersion;
    for (const auto& [key, entry] : top.members) {
        if (key != "format" && key != "version" && key != "dimensions" && key != "clicks"
            && key != "sketch_size" && !(fitKnown && key == "fit"))
            return {std::nullopt, "unknown entry " + quotedInput(key)};
    }

    LinkageFile file;
    if (std::string error = readDimensions(top.member("dimensions"), file.dimensions); !error.empty())
        return {std::nullopt, error};

    const JsonValue* clicks = top.member("clicks");
    const JsonValue* sketchSize = top.member("sketch_size");
    // Value-initialised, so the area size stays 0 when the file gives clicks without a sketch
    // size.
    InputSketch sketch{};
    if (clicks) {
        if (std::string error = readClicks(*clicks, sketch); !error.empty())
            return {std::nullopt, error};
    }
    if (sketchSize) {
        if (!clicks)
            return {std::nullopt, "\"sketch_size\" is given without \"clicks\""};
        const std::optional<int> side = coordinate(sketchSize);
        if (!side)
            return {std::nullopt,
                    "\"sketch_size\" is not an integer from 0 to " + std::to_string(MaxClickCoordinate)};
        // The size is stored twice: in the sketch, which assemblySketch hands out, and in the file
        // record, where its presence makes the writer put the entry out again.
        sketch.inputAreaSize = *side;
        file.sketchSize = *side;
    }
    // The sketch is copied into the record here, so its area size has to be set before this point.
    if (clicks)
        file.clicks = sketch;
    if (const JsonValue* fit = top.member("fit")) {
        // Filled apart from the record and moved in only when complete, because readFitPoints
        // stores values as it goes.
        LinkageFilePoints points;
        if (std::string error = readFitPoints(*fit, points); !error.empty())
            return {std::nullopt, error};
        file.fit = std::move(points);
    }
    return {file, {}};
}

// Checks everything before the first character is written, so the result is either a whole
// document or a message with empty text.
LinkageFileWriting writeLinkageFile(const LinkageFile& file)
{
    for (const DimensionName& dimension : DimensionNames) {
        if (!std::isfinite(file.dimensions.*dimension.value))
            return {{}, std::string("dimension \"") + dimension.name + "\" is not a finite number"};
    }
    const auto inRange = [](int v) { return v >= 0 && v <= MaxClickCoordinate; };
    if (file.clicks) {
        for (int k = 1; k <= JointCount; ++k) {
            if (!inRange(file.clicks->clickX[k]) || !inRange(file.clicks->clickY[k]))
                return {{},
                        "click " + std::to_string(k) + " lies outside 0 to "
                            + std::to_string(MaxClickCoordinate)};
        }
    }
    // A size without clicks is refused because readLinkageFile would not take such a file back.
    if (file.sketchSize && (!inRange(*file.sketchSize) || !file.clicks))
        return {{}, "the sketch size cannot be saved"};
    if (file.fit) {
        // Refused here as the reader would refuse it, so that what is saved always opens again.
        const LinkageFilePoints& fit = *file.fit;
        if (fit.points.empty() || fit.points.size() > MaxLinkageFilePoints)
            return {{},
                    "the fit's points cannot be saved (1 to " + std::to_string(MaxLinkageFilePoints)
                        + " points)"};
        // The loop that writes the points indexes both lists with the same k, so a shorter list of
        // angles would be read past its end.
        if (!fit.crankDegrees.empty() && fit.crankDegrees.size() != fit.points.size())
            return {{}, "the fit's crank angles do not match its points"};
        // The differences cover the points as well: once the origin is finite, an infinite or NaN
        // coordinate makes the difference non-finite too. Two finite values such as 1e308 and
        // -1e308 also fail, as their difference overflows.
        bool finite = std::isfinite(fit.originX) && std::isfinite(fit.originY);
        for (const CurvePoint& p : fit.points)
            finite = finite && std::isfinite(p.x - fit.originX) && std::isfinite(p.y - fit.originY);
        for (double degrees : fit.crankDegrees)
            finite = finite && std::isfinite(degrees);
        if (!finite)
            return {{}, "the fit's points cannot be saved (a number that is not finite)"};
    }

    std::string out;
    out.reserve(512);
    out += "{\n  \"format\": \"";
    out += LinkageFileFormat;
    out += "\",\n  \"version\": ";
    // Writes the lowest version that can hold the content, so a file without a fit still opens in
    // a reader that knows only version 1.
    appendNumber(out, file.fit ? FitPointsFileVersion : 1);
    out += ",\n  ";
    appendDimensionsEntry(out, file.dimensions, DimensionsBraces::Padded);
    // Each optional entry brings the comma before it. That works because the dimensions are always
    // written first, and no comma is left hanging when the optional entries are absent.
    if (file.clicks) {
        out += ",\n  \"clicks\": [";
        for (int k = 1; k <= JointCount; ++k) {
            out += k == 1 ? "[" : ", [";
            appendNumber(out, static_cast<int>(file.clicks->clickX[k]));
            out += ", ";
            appendNumber(out, static_cast<int>(file.clicks->clickY[k]));
            out += "]";
        }
        out += "]";
    }
    if (file.sketchSize) {
        out += ",\n  \"sketch_size\": ";
        appendNumber(out, *file.sketchSize);
    }
    if (file.fit) {
        const LinkageFilePoints& fit = *file.fit;
        out += ",\n  \"fit\": { \"origin\": [";
        appendNumber(out, fit.originX);
        out += ", ";
        appendNumber(out, fit.originY);
        out += "], \"points\": [";
        // One point a line, so a diff or a reader's eye can follow them.
        for (std::size_t k = 0; k < fit.points.size(); ++k) {
            out += k == 0 ? "\n    [" : ",\n    [";
            appendNumber(out, fit.points[k].x);
            out += ", ";
            appendNumber(out, fit.points[k].y);
            // Either every point gets an angle or none does, which is the equal width that
            // readFitPoints demands of all points.
            if (!fit.crankDegrees.empty()) {
                out += ", ";
                appendNumber(out, fit.crankDegrees[k]);
            }
            out += "]";
        }
        out += "\n  ] }";
    }
    out += "\n}\n";
    return {out, {}};
}
