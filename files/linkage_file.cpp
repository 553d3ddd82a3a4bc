// Reading and writing the linkage file. The reader parses with Qt's JSON parser and then checks
// every entry before it builds the record, so a refused file leaves nothing half taken over.
#include "files/linkage_file.h"

#include "files/number_format.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace {

std::string quoted(const QString& text) { return '"' + text.toStdString() + '"'; }

// An integer from 0 to MaxClickCoordinate: JSON has one number type, so 12 and 12.0 are the
// same value here.
std::optional<int> coordinate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double v = value.toDouble();
    if (!(v >= 0.0 && v <= MaxClickCoordinate) || v != std::floor(v))
        return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::string readDimensions(const QJsonValue& value, DimensionSet& dimensions)
{
    if (value.isUndefined())
        return "\"dimensions\" is missing";
    if (!value.isObject())
        return "\"dimensions\" is not an object";
    const QJsonObject object = value.toObject();
    for (const DimensionName& dimension : DimensionNames) {
        const QJsonValue entry = object.value(QLatin1String(dimension.name));
        if (entry.isUndefined())
            return std::string("dimension \"") + dimension.name + "\" is missing";
        // Qt's parser turns a number too large for a double into infinity.
        if (!entry.isDouble() || !std::isfinite(entry.toDouble()))
            return std::string("dimension \"") + dimension.name + "\" is not a finite number";
        dimensions.*dimension.value = entry.toDouble();
    }
    if (object.size() != static_cast<qsizetype>(std::size(DimensionNames))) {
        for (const QString& key : object.keys()) {
            bool known = false;
            for (const DimensionName& dimension : DimensionNames)
                known = known || key == QLatin1String(dimension.name);
            if (!known)
                return "unknown dimension " + quoted(key);
        }
    }
    return {};
}

std::string readClicks(const QJsonValue& value, InputSketch& sketch)
{
    if (!value.isArray() || value.toArray().size() != 8)
        return "\"clicks\" is not eight pairs of integers";
    const QJsonArray clicks = value.toArray();
    for (int k = 1; k <= 8; ++k) {
        const QJsonValue click = clicks.at(k - 1);
        const std::string which = "click " + std::to_string(k);
        if (!click.isArray() || click.toArray().size() != 2)
            return which + " is not a pair of integers";
        const std::optional<int> x = coordinate(click.toArray().at(0));
        const std::optional<int> y = coordinate(click.toArray().at(1));
        if (!x || !y)
            return which + " is not a pair of integers from 0 to " + std::to_string(MaxClickCoordinate);
        sketch.clickX[k] = *x;
        sketch.clickY[k] = *y;
    }
    sketch.clickCount = 8;
    return {};
}

namespace {

void appendDimensions(std::string& out, const DimensionSet& dimensions)
{
    out += "  \"dimensions\": {";
    bool first = true;
    for (const DimensionName& dimension : DimensionNames) {
        out += first ? " \"" : ", \"";
        first = false;
        out += dimension.name;
        out += "\": ";
        const double value = dimensions.*dimension.value;
        // Qt's parser reads "-0" as the integer 0; with a fraction it keeps the sign.
        if (value == 0.0 && std::signbit(value))
            out += "-0.0";
        else
            appendNumber(out, value);
    }
    out += " }";
}

}  // namespace

InputSketch assemblySketch(const LinkageFile& file)
{
    if (file.clicks)
        return *file.clicks;
    return InputSketch{};
}

LinkageFile linkageFileOf(const DimensionSet& dimensions, const InputSketch& sketch)
{
    LinkageFile file;
    file.dimensions = dimensions;
    if (sketch.clickCount == 8) {
        InputSketch clicks{};
        clicks.clickCount = 8;
        for (int k = 1; k <= 8; ++k) {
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

LinkageFileReading readLinkageFile(std::string_view bytes)
{
    if (bytes.size() > MaxLinkageFileBytes)
        return {std::nullopt, "the file is larger than 1 MB"};

    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, "not JSON (" + parseError.errorString().toStdString() + " at byte "
                                  + std::to_string(parseError.offset) + ")"};
    if (!document.isObject())
        return {std::nullopt, "not a linkage file (no JSON object)"};
    const QJsonObject top = document.object();

    if (top.value(QLatin1String("format")) != QJsonValue(QLatin1String(LinkageFileFormat)))
        return {std::nullopt, std::string("not a linkage file (\"format\" is not \"") + LinkageFileFormat + "\")"};
    const QJsonValue version = top.value(QLatin1String("version"));
    if (!version.isDouble())
        return {std::nullopt, "\"version\" is missing or not a number"};
    if (version.toDouble() > LinkageFileVersion)
        return {std::nullopt, "version " + formatNumber(version.toDouble())
                                  + " is newer than this program reads (version 1)"};
    if (version.toDouble() != LinkageFileVersion)
        return {std::nullopt, "unknown version " + formatNumber(version.toDouble())};

    for (const QString& key : top.keys()) {
        if (key != QLatin1String("format") && key != QLatin1String("version") && key != QLatin1String("dimensions")
            && key != QLatin1String("clicks") && key != QLatin1String("sketch_size"))
            return {std::nullopt, "unknown entry " + quoted(key)};
    }

    LinkageFile file;
    if (std::string error = readDimensions(top.value(QLatin1String("dimensions")), file.dimensions); !error.empty())
        return {std::nullopt, error};

    const QJsonValue clicks = top.value(QLatin1String("clicks"));
    const QJsonValue sketchSize = top.value(QLatin1String("sketch_size"));
    InputSketch sketch{};
    if (!clicks.isUndefined()) {
        if (std::string error = readClicks(clicks, sketch); !error.empty())
            return {std::nullopt, error};
    }
    if (!sketchSize.isUndefined()) {
        if (clicks.isUndefined())
            return {std::nullopt, "\"sketch_size\" is given without \"clicks\""};
        const std::optional<int> side = coordinate(sketchSize);
        if (!side)
            return {std::nullopt, "\"sketch_size\" is not an integer from 0 to " + std::to_string(MaxClickCoordinate)};
        sketch.inputAreaSize = *side;
        file.sketchSize = *side;
    }
    if (!clicks.isUndefined())
        file.clicks = sketch;
    return {file, {}};
}

LinkageFileWriting writeLinkageFile(const LinkageFile& file)
{
    for (const DimensionName& dimension : DimensionNames) {
        if (!std::isfinite(file.dimensions.*dimension.value))
            return {{}, std::string("dimension \"") + dimension.name + "\" is not a finite number"};
    }
    const auto inRange = [](int v) { return v >= 0 && v <= MaxClickCoordinate; };
    if (file.clicks) {
        for (int k = 1; k <= 8; ++k) {
            if (!inRange(file.clicks->clickX[k]) || !inRange(file.clicks->clickY[k]))
                return {{}, "click " + std::to_string(k) + " lies outside 0 to " + std::to_string(MaxClickCoordinate)};
        }
    }
    if (file.sketchSize && (!inRange(*file.sketchSize) || !file.clicks))
        return {{}, "the sketch size cannot be saved"};

    std::string out;
    out.reserve(512);
    out += "{\n  \"format\": \"";
    out += LinkageFileFormat;
    out += "\",\n  \"version\": ";
    appendNumber(out, LinkageFileVersion);
    out += ",\n";
    appendDimensions(out, file.dimensions);
    if (file.clicks) {
        out += ",\n  \"clicks\": [";
        for (int k = 1; k <= 8; ++k) {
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
    out += "\n}\n";
    return {out, {}};
}
