// The curve command: its options read with QCommandLineParser, the linkage taken from them as the
// input page would take it, and the rows written whole or not at all.
#include "cli/curve_command.h"

#include "cli/batch.h"
#include "cli/curve_request.h"
#include "cli/force_options.h"
#include "cli/forces_json.h"
#include "cli/json_writer.h"
#include "cli/kinematics_json.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/vector_state.h"
#include "files/coupler_curve.h"
#include "files/forces_csv.h"
#include "files/kinematics_csv.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "model/crank_angle.h"
#include "model/curve_distance.h"
#include "platform/file_io.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace cli {

namespace {

const Option Linkage{{QStringLiteral("linkage")},
                     QStringLiteral("FILE"),
                     QStringLiteral("the linkage of a .kelvara file (its dimensions and clicks);\n"
                                    "with json, a fit's points in it add fit_distance_max,\n"
                                    "their largest distance from the curve, to the summary")};
const Option Dimensions{
    {QStringLiteral("dimensions")},
    QStringLiteral("LIST"),
    QStringLiteral("all thirteen dimensions, such as\n%1\n"
                   "(without this and --linkage: the input page's defaults)")
        .arg([] {
            QStringList items;
            for (const DimensionName& dimension : DimensionNames)
                items << QStringLiteral("%1=%2").arg(
                    QLatin1String(dimension.name),
                    QString::fromStdString(formatNumber(DefaultDimensions.*dimension.value)));
            return items.join(QLatin1Char(','));
        }())};
const Option Clicks{{QStringLiteral("clicks")},
                    QStringLiteral("LIST"),
                    QStringLiteral("the eight clicked joints x1,y1,...,x8,y8 in sketch pixels,\n"
                                   "y down; they choose the branches, and give the dimensions\n"
                                   "when neither --dimensions nor --linkage does")};
const NumberOption<int> StepPosition{{{QStringLiteral("step-position")},
                                      QStringLiteral("N"),
                                      QStringLiteral("the step-size trackbar position, %1 to %2 (default %3)")
                                          .arg(StepPositionLimits.lowest)
                                          .arg(StepPositionLimits.highest)
                                          .arg(OpeningStepPosition)},
                                     StepPositionLimits};
const Option Format{{QStringLiteral("format")},
                    QStringLiteral("FORMAT"),
                    QStringLiteral("csv (default): step,crank_deg,x1,y1,...,x8,y8;\n"
                                   "json: the same rows with the inputs; svg: the curve")};
const Option Output{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("FILE"),
                    QStringLiteral("write FILE (replaced whole or not at all), not standard output;\n"
                                   "an existing device or FIFO is written into in place")};
const Option Batch{{QStringLiteral("batch")},
                   {},
                   QStringLiteral("read JSON lines from standard input, one linkage a line:\n"
                                  "{\"dimensions\": {...}, \"clicks\": [[x,y],...], \"step_position\": N}\n"
                                  "and write one JSON line for each, in the same order")};
const Option Joints{{QStringLiteral("joints")},
                    {},
                    QStringLiteral("with --batch: all eight joints of each row, not only joint 8")};
const Option KinematicsOption{
    {QStringLiteral("kinematics")},
    {},
    QStringLiteral("csv, json: after y8 each joint's velocity and acceleration per\n"
                   "radian of crank angle, vx1,vy1,...,vx8,vy8,ax1,ay1,...,ax8,ay8,\n"
                   "and the transmission angles mu3,mu6 in degrees (nan, in JSON\n"
                   "null, at a limit position); json and --batch add a \"summary\":\n"
                   "crank (\"full turn\" or \"rocker\"), crank_range_deg, limit_rows,\n"
                   "mu3_min_deg, mu3_max_deg, mu6_min_deg, mu6_max_deg,\n"
                   "coupler_speed_max, coupler_acceleration_max; not with svg\n"
                   "e.g. quorvel curve --kinematics --format json -o motion.json")};

// The forces of a curve and the inputs they were computed for.
struct ForcesResult {
    ForceInputs inputs;
    Forces forces;
};

// The largest distance from a linkage file's fit points to the drawn curve, as the animation page
// measures it over the same file: each point placed in the linkage's frame, less joint 1's place
// among them, against the curve the rows draw. Infinite (null) when no row is solved.
double fitDistanceMax(const LinkageModel& model, const LinkageFilePoints& given)
{
    std::vector<CurvePoint> points;
    points.reserve(given.points.size());
    for (const CurvePoint& p : given.points)
        points.push_back({p.x - given.originX, p.y - given.originY});
    return distanceToCurve(points, drawnCouplerCurve(model)).max;
}

// The rows of the CSV with the inputs they come from; with kinematics (not null), each row gains
// the kinematics columns and the document their summary; with forces (not null, and only with
// kinematics) the force columns after them, the forces' inputs and their summary. A linkage file
// with a fit's points adds their largest distance to the summary, which it then always has.
std::string curveJson(const CurveRequest& request, const LinkageModel& model, const Kinematics* kinematics,
                      const ForcesResult* forces)
{
    std::string out = "{\n  ";
    appendDimensionsEntry(out, request.dimensions, DimensionsBraces::Tight);
    out += ",\n";
    if (request.clicked) {
        out += "  ";
        appendClicks(out, request.sketch);
        out += ",\n";
    }
    out += "  \"step_position\": ";
    appendNumber(out, request.stepPosition);
    out += ",\n  \"steps\": ";
    appendNumber(out, model.stepCount);
    out += model.stepCount > 0 ? ",\n  \"assembled\": true" : ",\n  \"assembled\": false";
    if (forces) {
        out += ",\n  \"force_inputs\": ";
        appendForceInputsJson(out, forces->inputs);
    }
    out += ",\n  \"columns\": [\"step\", \"crank_deg\"";
    for (int joint = 1; joint <= JointCount; ++joint) {
        for (const char axis : {'x', 'y'}) {
            out += ", \"";
            out += axis;
            appendNumber(out, joint);
            out += '"';
        }
    }
    if (kinematics) {
        for (const std::string& name : kinematicsColumnNames()) {
            out += ", \"";
            out += name;
            out += '"';
        }
    }
    if (forces) {
        for (const std::string& name : forceColumnNames()) {
            out += ", \"";
            out += name;
            out += '"';
        }
    }
    out += "],\n  \"rows\": [";
    for (int step = 0; step < model.stepCount; ++step) {
        out += step > 0 ? ",\n    [" : "\n    [";
        appendNumber(out, step);
        appendJsonNumberFields(out, couplerCurveValues(model, step));
        if (kinematics)
            appendJsonNumberFields(out, kinematicsValues(kinematics->rows[static_cast<std::size_t>(step)]));
        if (forces)
            appendJsonNumberFields(out, forceValues(forces->forces.rows[static_cast<std::size_t>(step)]));
        out += ']';
    }
    out += model.stepCount > 0 ? "\n  ]" : "]";
    if (kinematics || request.fitPoints)
        out += ",\n  \"summary\": ";
    if (kinematics)
        appendMotionSummaryJson(out, model, kinematics->summary, forces ? &forces->forces.summary : nullptr,
                                JsonLayout::Spaced);
    if (request.fitPoints) {
        // After the motion's figures, inside the same object.
        if (kinematics) {
            out.pop_back();
            out += ", ";
        } else {
            out += '{';
        }
        out += "\"fit_distance_max\": ";
        appendJsonNumber(out, fitDistanceMax(model, *request.fitPoints));
        out += '}';
    }
    out += "\n}\n";
    return out;
}

// The linkage and its clicks from a file, as Open would take them.
QString readLinkageFrom(const QString& path, CurveRequest& request)
{
    QByteArray bytes;
    if (const auto reason = platform::readCappedFile(path, MaxLinkageFileBytes, bytes))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, *reason);
    const LinkageFileReading reading = readLinkageFile(std::string_view(bytes.constData(), bytes.size()));
    if (!reading.file)
        return QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.error));
    request.dimensions = reading.file->dimensions;
    request.clicked = reading.file->clicks.has_value();
    request.sketch = assemblySketch(*reading.file);
    request.fitPoints = reading.file->fit;
    return {};
}

}  // namespace

const std::vector<const Option*>& curveOptions()
{
    static const std::vector<const Option*> options = [] {
        std::vector<const Option*> made{&Linkage, &Dimensions, &Clicks, &StepPosition,    &Format,
                                        &Output,  &Batch,      &Joints, &KinematicsOption};
        made.insert(made.end(), forceOptions().begin(), forceOptions().end());
        return made;
    }();
    return options;
}

namespace {

enum class CurveFormat { Csv, Json, Svg };

// A curve command read whole from its command line and the linkage file it names: a batch with the
// fields of its answer lines, or one linkage's request with what to compute and how to write it.
struct CurveCommand {
    QString outputPath;  // empty: standard output
    bool batch = false;
    bool joints = false;
    bool kinematics = false;
    std::optional<ForceInputs> forces;
    CurveFormat format = CurveFormat::Csv;
    CurveRequest request;
};

// The options a batch refuses or reads as every batch does.
std::optional<Refusal> readBatchCommand(const CommandLine& parser, const QString& formatName)
{
    for (const Option* single :
         std::initializer_list<const Option*>{&Linkage, &Dimensions, &Clicks, &StepPosition}) {
        if (parser.isSet(*single))
            return usageRefusal(QStringLiteral("--%1 cannot be given with --batch, which reads each "
                                               "linkage from its line")
                                    .arg(single->names.first()));
    }
    if (!formatName.isEmpty() && formatName != QLatin1String("jsonl"))
        return usageRefusal(QStringLiteral("--batch writes --format jsonl, not %1").arg(quoted(formatName)));
    return std::nullopt;
}

// The format of a single linkage's rows, and what it cannot carry.
std::optional<Refusal> readSingleFormat(const CommandLine& parser, const QString& formatName,
                                        CurveCommand& command)
{
    if (parser.isSet(Joints))
        return usageRefusal(
            QStringLiteral("--joints is for --batch; --format csv and json have every joint"));
    if (formatName.isEmpty() || formatName == QLatin1String("csv"))
        command.format = CurveFormat::Csv;
    else if (formatName == QLatin1String("json"))
        command.format = CurveFormat::Json;
    else if (formatName == QLatin1String("svg"))
        command.format = CurveFormat::Svg;
    else
        return usageRefusal(QStringLiteral("--format %1 is not csv, json or svg (jsonl is for --batch)")
                                .arg(quoted(formatName)));
    if (command.format == CurveFormat::Svg && command.kinematics)
        return usageRefusal(QStringLiteral("--kinematics writes csv or json, not svg"));
    if (command.format == CurveFormat::Svg && command.forces)
        return usageRefusal(QStringLiteral("--forces writes csv or json, not svg"));
    if (parser.isSet(Linkage) && parser.isSet(Dimensions))
        return usageRefusal(QStringLiteral("--linkage and --dimensions cannot both give the linkage"));
    return std::nullopt;
}

// The single linkage: the command line is read whole before the file, so a usage error is always
// told as one.
std::optional<Refusal> readSingleRequest(const CommandLine& parser, CurveRequest& request)
{
    if (parser.isSet(Dimensions)) {
        if (QString error = readDimensionList(parser.value(Dimensions), request.dimensions); !error.isEmpty())
            return usageRefusal(error);
    }
    InputSketch clicked{};
    if (parser.isSet(Clicks)) {
        if (QString error = readClickList(parser.value(Clicks), clicked); !error.isEmpty())
            return usageRefusal(error);
    }
    if (QString error = parser.readNumber(StepPosition, request.stepPosition); !error.isEmpty())
        return usageRefusal(error);
    if (parser.isSet(Linkage)) {
        if (QString error = readLinkageFrom(parser.value(Linkage), request); !error.isEmpty())
            return Refusal{ExitInput, error};
    }
    // Clicks choose the branches; alone, they also give the dimensions, as the eighth click fills
    // the fields.
    if (parser.isSet(Clicks)) {
        request.sketch = clicked;
        request.clicked = true;
        if (!parser.isSet(Dimensions) && !parser.isSet(Linkage))
            request.dimensions = dimensionsFromSketch(clicked);
    }
    return std::nullopt;
}

std::optional<Refusal> readCurveCommand(const CommandLine& parser, CurveCommand& command)
{
    command.outputPath = parser.value(Output);
    command.joints = parser.isSet(Joints);
    command.kinematics = parser.isSet(KinematicsOption);
    const bool withForces = parser.isSet(ForcesOption);
    if (!withForces && forceInputGiven(parser))
        return usageRefusal(
            QStringLiteral("--density, --length-unit, --rpm, --gravity and --load are for --forces"));
    ForceInputs forceInputs;
    if (QString error = readForceInputs(parser, forceInputs); !error.isEmpty())
        return usageRefusal(error);
    if (withForces)
        command.forces = forceInputs;
    const QString formatName = parser.value(Format);
    command.batch = parser.isSet(Batch);
    if (command.batch)
        return readBatchCommand(parser, formatName);
    if (std::optional<Refusal> refusal = readSingleFormat(parser, formatName, command))
        return refusal;
    return readSingleRequest(parser, command.request);
}

// One linkage's rows in the command's format.
std::string curveText(const CurveCommand& command)
{
    auto model = std::make_unique<LinkageModel>();
    clearUpperVectorState();
    sweepLinkage(*model, command.request.dimensions, command.request.sketch, command.request.stepPosition);
    // The forces are computed from the kinematics, which they bring with them.
    std::optional<Kinematics> kinematics;
    if (command.kinematics || command.forces)
        kinematics = analyseKinematics(*model);
    std::optional<ForcesResult> forces;
    if (command.forces)
        forces = ForcesResult{*command.forces, analyseForces(*model, *kinematics, *command.forces)};
    switch (command.format) {
    case CurveFormat::Csv:
        return forces    ? forcesCsv(*model, *kinematics, forces->forces)
            : kinematics ? kinematicsCsv(*model, *kinematics)
                         : couplerCurveCsv(*model);
    case CurveFormat::Json:
        return curveJson(command.request, *model, kinematics ? &*kinematics : nullptr,
                         forces ? &*forces : nullptr);
    case CurveFormat::Svg: break;
    }
    return couplerCurveSvg(*model, shownStep(*model));
}

int runCurveCommand(const CommandLine& parser, const CurveCommand& command)
{
    // Standard output is written by the same rules as a file: every write checked, and a failure
    // named.
    platform::FileWriter out(command.outputPath.isEmpty() ? QStringLiteral("/dev/stdout")
                                                          : command.outputPath);
    const auto cannotWrite = [&] {
        return parser.fail(
            ExitInput,
            QStringLiteral("cannot write %1 (%2)")
                .arg(command.outputPath.isEmpty() ? QStringLiteral("standard output") : command.outputPath,
                     out.errorString()));
    };
    if (command.batch) {
        if (!out.open())
            return cannotWrite();
        const BatchEnd end = runBatch(stdin, out,
                                      {.joints = command.joints,
                                       .kinematics = command.kinematics,
                                       .forces = command.forces ? &*command.forces : nullptr});
        if (end.writeFailed)
            return cannotWrite();
        if (end.readError != 0)
            return parser.fail(
                ExitInput,
                QStringLiteral("cannot read standard input: %1").arg(qt_error_string(end.readError)));
        return out.commit() ? 0 : cannotWrite();
    }
    const std::string text = curveText(command);
    if (!out.open() || !out.write(text.data(), static_cast<qint64>(text.size())) || !out.commit())
        return cannotWrite();
    return 0;
}

}  // namespace

int runCurve(const QStringList& arguments)
{
    std::vector<const Option*> options{&HelpOption};
    options.insert(options.end(), curveOptions().begin(), curveOptions().end());
    CommandLine parser("quorvel curve", std::move(options));
    if (const std::optional<int> end = parser.parse(arguments))
        return *end;
    CurveCommand command;
    if (const std::optional<Refusal> refusal = readCurveCommand(parser, command))
        return parser.fail(refusal->exitCode, refusal->message);
    return runCurveCommand(parser, command);
}

}  // namespace cli
