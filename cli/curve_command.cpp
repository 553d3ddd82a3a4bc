// The curve command: its options read with QCommandLineParser, the linkage taken from them as the
// input page would take it, and the rows written whole or not at all.
#include "cli/curve_command.h"

#include "cli/batch.h"
#include "cli/curve_request.h"
#include "cli/json_number.h"
#include "cli/kinematics_json.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/vector_state.h"
#include "files/coupler_curve.h"
#include "files/kinematics_csv.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "model/crank_angle.h"
#include "platform/file_io.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace cli {

namespace {

int fail(int exitCode, const QString& message)
{
    printError("quorvel curve", message);
    return exitCode;
}

// The rows of the CSV with the inputs they come from; with kinematics (not null), each row gains
// the kinematics columns and the document their summary.
std::string curveJson(const CurveRequest& request, const LinkageModel& model, const Kinematics* kinematics)
{
    std::string out = "{\n  \"dimensions\": {";
    bool first = true;
    for (const DimensionName& dimension : DimensionNames) {
        out += first ? "\"" : ", \"";
        first = false;
        out += dimension.name;
        out += "\": ";
        appendJsonNumber(out, request.dimensions.*dimension.value);
    }
    out += "},\n";
    if (request.clicked) {
        out += "  \"clicks\": [";
        for (int joint = 1; joint <= JointCount; ++joint) {
            out += joint > 1 ? ", [" : "[";
            appendNumber(out, static_cast<int>(request.sketch.clickX[joint]));
            out += ", ";
            appendNumber(out, static_cast<int>(request.sketch.clickY[joint]));
            out += ']';
        }
        out += "],\n";
    }
    out += "  \"step_position\": ";
    appendNumber(out, request.stepPosition);
    out += ",\n  \"steps\": ";
    appendNumber(out, model.stepCount);
    out += model.stepCount > 0 ? ",\n  \"assembled\": true" : ",\n  \"assembled\": false";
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
    out += "],\n  \"rows\": [";
    for (int step = 0; step < model.stepCount; ++step) {
        out += step > 0 ? ",\n    [" : "\n    [";
        appendNumber(out, step);
        out += ", ";
        appendJsonNumber(out, crankDegrees(model, step));
        for (int joint = 1; joint <= JointCount; ++joint) {
            out += ", ";
            appendJsonNumber(out, jointX(model, step, joint));
            out += ", ";
            appendJsonNumber(out, jointY(model, step, joint));
        }
        if (kinematics) {
            for (const double value : kinematicsValues(kinematics->rows[static_cast<std::size_t>(step)])) {
                out += ", ";
                appendJsonNumber(out, value);
            }
        }
        out += ']';
    }
    out += model.stepCount > 0 ? "\n  ]" : "]";
    if (kinematics) {
        out += ",\n  \"summary\": ";
        appendKinematicsSummaryJson(out, kinematics->summary, false);
    }
    out += "\n}\n";
    return out;
}

// The linkage and its clicks from a file, as Open would take them.
QString readLinkageFrom(const QString& path, CurveRequest& request)
{
    QByteArray bytes;
    // One byte past the limit is enough for the reader to refuse a larger file.
    if (const auto reason
        = platform::readFileStart(path, static_cast<qint64>(MaxLinkageFileBytes) + 1, bytes))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, *reason);
    const LinkageFileReading reading = readLinkageFile(std::string_view(bytes.constData(), bytes.size()));
    if (!reading.file)
        return QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.error));
    request.dimensions = reading.file->dimensions;
    request.clicked = reading.file->clicks.has_value();
    request.sketch = assemblySketch(*reading.file);
    return {};
}

}  // namespace

int runCurve(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the help."));
    const QCommandLineOption linkage(QStringLiteral("linkage"), QStringLiteral("Linkage file."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption dimensions(QStringLiteral("dimensions"), QStringLiteral("Dimensions."),
                                        QStringLiteral("LIST"));
    const QCommandLineOption clicks(QStringLiteral("clicks"), QStringLiteral("Clicked joints."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption stepPosition(QStringLiteral("step-position"), QStringLiteral("Step size."),
                                          QStringLiteral("N"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Output format."),
                                    QStringLiteral("FORMAT"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output file."), QStringLiteral("FILE"));
    const QCommandLineOption batch(QStringLiteral("batch"), QStringLiteral("JSON lines in and out."));
    const QCommandLineOption joints(QStringLiteral("joints"), QStringLiteral("All joints in a batch."));
    const QCommandLineOption kinematicsOption(
        QStringLiteral("kinematics"), QStringLiteral("Velocities, accelerations, transmission angles."));
    parser.addOptions(
        {help, linkage, dimensions, clicks, stepPosition, format, output, batch, joints, kinematicsOption});

    // QCommandLineParser takes the first entry as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("quorvel curve")} + arguments))
        return fail(ExitUsage, parser.errorText());
    if (QString error = repeatedOption(parser,
                                       {&help, &linkage, &dimensions, &clicks, &stepPosition, &format,
                                        &output, &batch, &joints, &kinematicsOption});
        !error.isEmpty())
        return fail(ExitUsage, error);
    if (parser.isSet(help))
        return printHelp("quorvel curve");
    if (!parser.positionalArguments().isEmpty())
        return fail(ExitUsage,
                    QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    // Standard output is written by the same rules as a file: every write checked, and a failure
    // named.
    const QString outputPath = parser.value(output);
    platform::FileWriter out(outputPath.isEmpty() ? QStringLiteral("/dev/stdout") : outputPath);
    const auto cannotWrite = [&] {
        return fail(ExitInput,
                    QStringLiteral("cannot write %1 (%2)")
                        .arg(outputPath.isEmpty() ? QStringLiteral("standard output") : outputPath,
                             out.errorString()));
    };
    const QString formatName = parser.value(format);
    if (parser.isSet(batch)) {
        for (const QCommandLineOption* single : {&linkage, &dimensions, &clicks, &stepPosition}) {
            if (parser.isSet(*single))
                return fail(ExitUsage,
                            QStringLiteral("--%1 cannot be given with --batch, which reads each "
                                           "linkage from its line")
                                .arg(single->names().first()));
        }
        if (!formatName.isEmpty() && formatName != QLatin1String("jsonl"))
            return fail(ExitUsage,
                        QStringLiteral("--batch writes --format jsonl, not \"%1\"").arg(formatName));
        if (!out.open())
            return cannotWrite();
        const BatchEnd end = runBatch(stdin, out, parser.isSet(joints), parser.isSet(kinematicsOption));
        if (end.writeFailed)
            return cannotWrite();
        if (end.readError != 0)
            return fail(ExitInput,
                        QStringLiteral("cannot read standard input: %1").arg(qt_error_string(end.readError)));
        return out.commit() ? 0 : cannotWrite();
    }

    if (parser.isSet(joints))
        return fail(ExitUsage,
                    QStringLiteral("--joints is for --batch; --format csv and json have every joint"));
    const QString chosenFormat = formatName.isEmpty() ? QStringLiteral("csv") : formatName;
    if (chosenFormat != QLatin1String("csv") && chosenFormat != QLatin1String("json")
        && chosenFormat != QLatin1String("svg"))
        return fail(
            ExitUsage,
            QStringLiteral("--format \"%1\" is not csv, json or svg (jsonl is for --batch)").arg(formatName));
    if (chosenFormat == QLatin1String("svg") && parser.isSet(kinematicsOption))
        return fail(ExitUsage, QStringLiteral("--kinematics writes csv or json, not svg"));
    if (parser.isSet(linkage) && parser.isSet(dimensions))
        return fail(ExitUsage, QStringLiteral("--linkage and --dimensions cannot both give the linkage"));

    // The command line is read whole before the file, so a usage error is always told as one.
    CurveRequest request;
    if (parser.isSet(dimensions)) {
        if (QString error = readDimensionList(parser.value(dimensions), request.dimensions); !error.isEmpty())
            return fail(ExitUsage, error);
    }
    InputSketch clicked{};
    if (parser.isSet(clicks)) {
        if (QString error = readClickList(parser.value(clicks), clicked); !error.isEmpty())
            return fail(ExitUsage, error);
    }
    if (parser.isSet(stepPosition)) {
        if (QString error = readStepPosition(parser.value(stepPosition), request.stepPosition);
            !error.isEmpty())
            return fail(ExitUsage, error);
    }
    if (parser.isSet(linkage)) {
        if (QString error = readLinkageFrom(parser.value(linkage), request); !error.isEmpty())
            return fail(ExitInput, error);
    }
    // Clicks choose the branches; alone, they also give the dimensions, as the eighth click fills
    // the fields.
    if (parser.isSet(clicks)) {
        request.sketch = clicked;
        request.clicked = true;
        if (!parser.isSet(dimensions) && !parser.isSet(linkage))
            request.dimensions = dimensionsFromSketch(clicked);
    }

    auto model = std::make_unique<LinkageModel>();
    clearUpperVectorState();
    sweepLinkage(*model, request.dimensions, request.sketch, request.stepPosition);
    std::optional<Kinematics> kinematics;
    if (parser.isSet(kinematicsOption))
        kinematics = analyseKinematics(*model);
    std::string text;
    if (chosenFormat == QLatin1String("csv"))
        text = kinematics ? kinematicsCsv(*model, *kinematics) : couplerCurveCsv(*model);
    else if (chosenFormat == QLatin1String("json"))
        text = curveJson(request, *model, kinematics ? &*kinematics : nullptr);
    else
        text = couplerCurveSvg(*model, shownStep(*model));

    if (!out.open() || !out.write(text.data(), static_cast<qint64>(text.size())) || !out.commit())
        return cannotWrite();
    return 0;
}

}  // namespace cli
