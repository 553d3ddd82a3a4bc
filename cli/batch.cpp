// The batch: lines read in bounded pieces, each answered from the same working model, numbers in
// shortest round-trip form straight into the answer's text (thousands of curves a second).
#include "cli/batch.h"

#include "cli/forces_json.h"
#include "cli/json_writer.h"
#include "cli/kinematics_json.h"
#include "cli/vector_state.h"
#include "files/coupler_curve.h"
#include "files/json_reader.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "model/figure.h"
#include "model/message_text.h"

#include <QByteArray>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace cli {

namespace {

void appendPoint(std::string& out, const LinkageModel& model, int step, int joint)
{
    // Made whole and appended once: five appends a point cost the batch a fifth of its formatting.
    char text[2 * MaxNumberChars + 3];
    char* end = text;
    *end++ = '[';
    end = writeJsonNumber(end, jointX(model, step, joint));
    *end++ = ',';
    end = writeJsonNumber(end, jointY(model, step, joint));
    *end++ = ']';
    out.append(text, static_cast<std::size_t>(end - text));
}

void appendLineNumber(std::string& out, long long lineNumber)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, lineNumber).ptr;
    out += "{\"line\":";
    out.append(digits, end);
}

void appendErrorLine(std::string& out, long long lineNumber, const std::string& error)
{
    appendLineNumber(out, lineNumber);
    out += ",\"error\":";
    appendJsonString(out, error);
    out += "}\n";
}

// Lines of any length from a stream, in pieces of a fixed size: a line past the limit is skipped
// to its end rather than held.
class LineReader {
public:
    explicit LineReader(std::FILE* input) : input(input), buffer(64 * 1024) { }

    // The next line without its "\n" (or "\r\n"); false at the end of the input. `tooLong` says
    // the line passed MaxBatchLineBytes and `line` holds only its start.
    bool next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (begin == end && !refill())
                break;
            any = true;
            const char* first = buffer.data() + begin;
            const void* newline = std::memchr(first, '\n', end - begin);
            const std::size_t length = newline ? static_cast<const char*>(newline) - first : end - begin;
            if (!tooLong) {
                if (line.size() + length > MaxBatchLineBytes)
                    tooLong = true;
                else
                    line.append(first, length);
            }
            begin += length;
            if (newline) {
                ++begin;
                break;
            }
        }
        if (!tooLong && !line.empty() && line.back() == '\r')
            line.pop_back();
        return any;
    }

    // The reason the input ended early, or 0 when it simply ended.
    int readError() const { return error; }

private:
    bool refill()
    {
        begin = 0;
        end = std::fread(buffer.data(), 1, buffer.size(), input);
        if (end == 0 && std::ferror(input))
            error = errno != 0 ? errno : EIO;
        return end > 0;
    }

    std::FILE* input;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    int error = 0;
};

}  // namespace

std::string readBatchLine(std::string_view line, CurveRequest& request)
{
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return "an empty line, not a linkage";
    // The linkage file's own reader, so that a line is read exactly as strictly as a file.
    const JsonParse parse = parseJson(line);
    if (!parse.error.empty())
        return "not JSON (" + parse.error + " at byte " + std::to_string(parse.offset) + ")";
    const JsonValue& object = parse.value;
    if (object.kind != JsonValue::Kind::Object)
        return "not a JSON object";
    for (const auto& [key, value] : object.members) {
        if (key != "dimensions" && key != "clicks" && key != "step_position")
            return "unknown entry " + quotedInput(key);
    }

    CurveRequest read;
    if (std::string error = readDimensions(object.member("dimensions"), read.dimensions); !error.empty())
        return error;
    if (const JsonValue* clicks = object.member("clicks")) {
        if (std::string error = readClicks(*clicks, read.sketch); !error.empty())
            return error;
        read.clicked = true;
    }
    if (const JsonValue* stepPosition = object.member("step_position")) {
        const double value = stepPosition->number;
        if (stepPosition->kind != JsonValue::Kind::Number
            || !(value >= StepPositionLimits.lowest && value <= StepPositionLimits.highest)
            || value != std::floor(value))
            return "\"step_position\" is not " + limitsText(StepPositionLimits).toStdString();
        read.stepPosition = static_cast<int>(value);
    }
    request = read;
    return {};
}

void answerBatchLine(std::string& out, std::string_view line, long long lineNumber, const BatchFields& fields,
                     LinkageModel& model)
{
    CurveRequest request;
    if (std::string error = readBatchLine(line, request); !error.empty()) {
        appendErrorLine(out, lineNumber, error);
        return;
    }
    // Writing the previous answer went through Qt, which may have left them in use again.
    clearUpperVectorState();
    sweepLinkage(model, request.dimensions, request.sketch, request.stepPosition);

    const int steps = model.stepCount;
    appendLineNumber(out, lineNumber);
    out += ",\"steps\":";
    appendNumber(out, steps);
    // Assembled at some crank angle: a linkage that never closes has no curve.
    out += steps > 0 ? ",\"assembled\":true" : ",\"assembled\":false";
    out += ",\"coupler\":[";
    // With every joint asked for, each coupler point's text is kept to be copied into its row.
    std::vector<std::size_t> couplerStart;
    if (fields.joints)
        couplerStart.reserve(static_cast<std::size_t>(steps) + 1);
    for (int step = 0; step < steps; ++step) {
        if (step > 0)
            out += ',';
        if (fields.joints)
            couplerStart.push_back(out.size());
        appendPoint(out, model, step, JointCount);
    }
    if (fields.joints)
        couplerStart.push_back(out.size() + 1);  // past the comma that would follow
    out += ']';
    if (fields.joints) {
        // Formatting dominates this answer. The figure's ground joints keep their place in every
        // row, so their text is made once and copied while a row holds the same bits.
        const LinkageFigure figure = linkageFigure(model);
        struct GroundText {
            std::uint64_t x = 0, y = 0;
            std::string text;
        } ground[JointCount + 1];
        out += ",\"joints\":[";
        for (int step = 0; step < steps; ++step) {
            out += step > 0 ? ",[" : "[";
            for (int joint = 1; joint <= JointCount; ++joint) {
                if (joint > 1)
                    out += ',';
                const int slot = SlotOfJoint[joint];
                if (joint == JointCount) {
                    const std::size_t start = couplerStart[static_cast<std::size_t>(step)];
                    const std::size_t end = couplerStart[static_cast<std::size_t>(step) + 1] - 1;
                    out.append(out, start, end - start);
                } else if (figure.ground[static_cast<std::size_t>(slot)]) {
                    GroundText& known = ground[joint];
                    const auto x = std::bit_cast<std::uint64_t>(jointX(model, step, joint));
                    const auto y = std::bit_cast<std::uint64_t>(jointY(model, step, joint));
                    if (known.text.empty() || known.x != x || known.y != y) {
                        known = {x, y, {}};
                        appendPoint(known.text, model, step, joint);
                    }
                    out += known.text;
                } else {
                    appendPoint(out, model, step, joint);
                }
            }
            out += ']';
        }
        out += ']';
    }
    if (fields.kinematics || fields.forces) {
        out += ",\"summary\":";
        const Kinematics motion = analyseKinematics(model);
        if (fields.forces) {
            const ForcesSummary summary = analyseForces(model, motion, *fields.forces).summary;
            appendMotionSummaryJson(out, model, motion.summary, &summary, JsonLayout::Compact);
        } else {
            appendKinematicsSummaryJson(out, motion.summary, JsonLayout::Compact);
        }
    }
    out += "}\n";
}

BatchEnd runBatch(std::FILE* input, platform::FileWriter& output, const BatchFields& fields)
{
    auto model = std::make_unique<LinkageModel>();
    LineReader reader(input);
    std::string line;
    std::string answer;
    bool tooLong = false;
    for (long long lineNumber = 1; reader.next(line, tooLong); ++lineNumber) {
        answer.clear();
        if (tooLong)
            appendErrorLine(answer, lineNumber,
                            "the line is longer than " + megabytesText(MaxBatchLineBytes));
        else
            answerBatchLine(answer, line, lineNumber, fields, *model);
        if (!output.write(answer.data(), static_cast<qint64>(answer.size())))
            return {true, 0};
    }
    return {false, reader.readError()};
}

}  // namespace cli
