// The curve command: its options read with QCommandLineParser, the linkage taken from them as the
// input page would take it, and the rows written whole or not at all.
#include "cli/curve_command.h"

#include "cli/batch.h"
#include "cli/curve_request.h"
#include "cli/json_number.h"
#include "cli/vector_state.h"
#include "files/coupler_curve.h"
#include "files/linkage_file.h"
#include "files/number_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <string>

namespace cli {

namespace {

int fail(int exitCode, const QString& message)
{
    std::fprintf(stderr, "quorvel curve: %s\n", message.toLocal8Bit().constData());
    return exitCode;
}

// The rows of the CSV with the inputs they come from.
std::string curveJson(const CurveRequest& request, const LinkageModel& model)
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
        out += ']';
    }
    out += model.stepCount > 0 ? "\n  ]\n}\n" : "]\n}\n";
    return out;
}

// The linkage and its clicks from a file, as Open would take them.
QString readLinkageFrom(const QString& path, CurveRequest& request)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString());
    // One byte past the limit is enough for the reader to refuse a larger file.
    const QByteArray bytes = file.read(static_cast<qint64>(MaxLinkageFileBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString());
    const LinkageFileReading reading = readLinkageFile(std::string_view(bytes.constData(), bytes.size()));
    if (!reading.file)
        return QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.error));
    request.dimensions = reading.file->dimensions;
    request.clicked = reading.file->clicks.has_value();
    request.sketch = assemblySketch(*reading.file);
    return {};
}

// Standard output, or the named file replaced only once everything is written.
class Output {
public:
    explicit Output(const QString& path) : path(path) { }

    bool open()
    {
        if (path.isEmpty()) {
            auto out = std::make_unique<QFile>();
            if (!out->open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return false;
            device = std::move(out);
        } else {
            auto out = std::make_unique<QSaveFile>(path);
            if (!out->open(QIODevice::WriteOnly))
                return failWith(out->errorString());
            device = std::move(out);
        }
        return true;
    }

    QIODevice& stream() { return *device; }

    bool write(const std::string& bytes)
    {
        if (device->write(bytes.data(), static_cast<qint64>(bytes.size()))
            != static_cast<qint64>(bytes.size()))
            return failWith(device->errorString());
        return true;
    }

    bool finish()
    {
        if (auto* saveFile = qobject_cast<QSaveFile*>(device.get())) {
            if (!saveFile->commit())
                return failWith(saveFile->errorString());
            return true;
        }
        auto* file = static_cast<QFile*>(device.get());
        if (!file->flush() || std::fflush(stdout) != 0 || std::ferror(stdout))
            return failWith(file->errorString());
        return true;
    }

    QString error() const
    {
        return QStringLiteral("cannot write %1 (%2)")
            .arg(path.isEmpty() ? QStringLiteral("standard output") : path, reason);
    }

private:
    bool failWith(const QString& why)
    {
        reason = why;
        return false;
    }

    QString path;
    std::unique_ptr<QFileDevice> device;
    QString reason;
};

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
    parser.addOptions({help, linkage, dimensions, clicks, stepPosition, format, output, batch, joints});

    // QCommandLineParser takes the first entry as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("quorvel curve")} + arguments))
        return fail(ExitUsage, parser.errorText());
    if (parser.isSet(help)) {
        printHelp(stdout);
        return std::fflush(stdout) == 0 ? 0 : ExitInput;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(ExitUsage,
                    QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    Output out(parser.value(output));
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
            return fail(ExitInput, out.error());
        const int exitCode = runBatch(stdin, out.stream(), parser.isSet(joints), stderr);
        if (exitCode != 0)
            return exitCode;
        return out.finish() ? 0 : fail(ExitInput, out.error());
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
    std::string text;
    if (chosenFormat == QLatin1String("csv"))
        text = couplerCurveCsv(*model);
    else if (chosenFormat == QLatin1String("json"))
        text = curveJson(request, *model);
    else
        text = couplerCurveSvg(*model, shownStep(*model));

    if (!out.open() || !out.write(text) || !out.finish())
        return fail(ExitInput, out.error());
    return 0;
}

}  // namespace cli
