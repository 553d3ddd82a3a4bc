// The fit command: options, the points file read whole and refused whole, the fit with a progress
// line for a user at a terminal, and the answer as JSON and as a linkage file.
#include "cli/fit_command.h"

#include "cli/curve_command.h"
#include "cli/json_number.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "fit/path_fit.h"
#include "platform/file_io.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

// The fit's own bounds for what a user may ask: a day of searching, a thread per core of a large
// machine.
constexpr double MaxTimeLimit = 86400;
constexpr int MaxThreads = 64;
// A points file holds at most forty short lines; anything this large is not one.
constexpr qint64 MaxPointsFileBytes = 1024 * 1024;

int fail(int exitCode, const QString& message)
{
    printError("quorvel fit", message);
    return exitCode;
}

QString readPointsFrom(const QString& path, fit::TargetPoints& targets)
{
    QByteArray bytes;
    // One byte past the limit is enough to refuse a larger file; a FIFO or a device is refused
    // by the reader, never waited on.
    if (const auto reason = platform::readFileStart(path, MaxPointsFileBytes + 1, bytes))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, *reason);
    if (bytes.size() > MaxPointsFileBytes)
        return QStringLiteral("%1: larger than a points file can be").arg(path);
    fit::TargetPointsReading reading
        = fit::readTargetPoints(std::string_view(bytes.constData(), bytes.size()));
    if (!reading.targets)
        return QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.error));
    targets = std::move(*reading.targets);
    return {};
}

std::string answerJson(const fit::FitResult& result, const fit::FitSettings& settings, bool prescribed)
{
    std::string out = "{\n  \"error_max\": ";
    appendJsonNumber(out, result.errorMax);
    out += ",\n  \"error_rms\": ";
    appendJsonNumber(out, result.errorRms);
    out += ",\n  \"origin\": [";
    appendJsonNumber(out, result.originX);
    out += ", ";
    appendJsonNumber(out, result.originY);
    out += "],\n  \"dimensions\": {";
    bool first = true;
    for (const DimensionName& dimension : DimensionNames) {
        out += first ? "\"" : ", \"";
        first = false;
        out += dimension.name;
        out += "\": ";
        appendJsonNumber(out, result.dimensions.*dimension.value);
    }
    out += "},\n  \"clicks\": [";
    for (int joint = 1; joint <= JointCount; ++joint) {
        out += joint > 1 ? ", [" : "[";
        appendNumber(out, static_cast<int>(result.clicks.clickX[joint]));
        out += ", ";
        appendNumber(out, static_cast<int>(result.clicks.clickY[joint]));
        out += ']';
    }
    out += "],\n  \"sketch_size\": ";
    appendNumber(out, fit::FitSketchSize);
    out += ",\n  \"evaluations\": " + std::to_string(result.evaluations);
    out += ",\n  \"seconds\": ";
    appendJsonNumber(out, std::round(result.seconds * 1000) / 1000);
    out += ",\n  \"seed\": " + std::to_string(settings.seed);
    out += prescribed ? ",\n  \"timing\": \"prescribed\"" : ",\n  \"timing\": \"free\"";
    out += ",\n  \"stopped\": \"" + fit::stopName(result.stopped) + "\"\n}\n";
    return out;
}

// The linkage file, replaced whole or not at all.
QString writeLinkage(const QString& path, const fit::FitResult& result)
{
    InputSketch sketch = result.clicks;
    sketch.inputAreaSize = fit::FitSketchSize;
    const LinkageFileWriting writing = writeLinkageFile(linkageFileOf(result.dimensions, sketch));
    if (!writing.error.empty())
        return QStringLiteral("cannot write %1 (%2)").arg(path, QString::fromStdString(writing.error));
    if (const auto reason = platform::writeFileAtomically(path, QByteArray::fromStdString(writing.bytes)))
        return QStringLiteral("cannot write %1 (%2)").arg(path, *reason);
    return {};
}

}  // namespace

int runFit(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the help."));
    const QCommandLineOption points(QStringLiteral("points"), QStringLiteral("Points file."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed."), QStringLiteral("N"));
    const QCommandLineOption timeLimit(QStringLiteral("time-limit"), QStringLiteral("Seconds."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Threads."),
                                     QStringLiteral("N"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Linkage file."), QStringLiteral("FILE"));
    parser.addOptions({help, points, seed, timeLimit, threads, output});

    if (!parser.parse(QStringList{QStringLiteral("quorvel fit")} + arguments))
        return fail(ExitUsage, parser.errorText());
    if (QString error = repeatedOption(parser, {&help, &points, &seed, &timeLimit, &threads, &output});
        !error.isEmpty())
        return fail(ExitUsage, error);
    if (parser.isSet(help))
        return printHelp("quorvel fit");
    if (!parser.positionalArguments().isEmpty())
        return fail(ExitUsage,
                    QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(points))
        return fail(ExitUsage, QStringLiteral("--points FILE is needed: the points to fit, x,y per line"));

    fit::FitSettings settings;
    bool ok = true;
    if (parser.isSet(seed)) {
        settings.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return fail(ExitUsage,
                        QStringLiteral("--seed \"%1\" is not a whole number from 0 to 18446744073709551615")
                            .arg(parser.value(seed)));
    }
    if (parser.isSet(timeLimit)) {
        // toDouble reads the C locale whatever the user's locale is.
        settings.timeLimit = parser.value(timeLimit).toDouble(&ok);
        if (!ok || !(settings.timeLimit > 0) || settings.timeLimit > MaxTimeLimit)
            return fail(ExitUsage,
                        QStringLiteral("--time-limit \"%1\" is not a number of seconds above 0 and at "
                                       "most 86400")
                            .arg(parser.value(timeLimit)));
    }
    if (parser.isSet(threads)) {
        settings.threads = parser.value(threads).toInt(&ok);
        if (!ok || settings.threads < 1 || settings.threads > MaxThreads)
            return fail(ExitUsage,
                        QStringLiteral("--threads \"%1\" is not a whole number from 1 to 64")
                            .arg(parser.value(threads)));
    }

    fit::TargetPoints targets;
    if (QString error = readPointsFrom(parser.value(points), targets); !error.isEmpty())
        return fail(ExitInput, error);

    // A user at a terminal sees the search go on; a pipe or a log gets only the answer.
    const bool terminal = isatty(fileno(stderr)) == 1;
    if (terminal) {
        settings.progress = [](const fit::FitProgress& progress) {
            if (progress.bestError >= 0)
                std::fprintf(stderr, "\rquorvel fit: %.1f s of %g, best error %.6g   ", progress.seconds,
                             progress.timeLimit, progress.bestError);
            else
                std::fprintf(stderr, "\rquorvel fit: %.1f s of %g   ", progress.seconds, progress.timeLimit);
            std::fflush(stderr);
        };
    }
    const fit::FitResult result = fit::fitPoints(targets, settings);
    if (terminal)
        std::fputc('\n', stderr);
    if (!result.found)
        return fail(ExitInput,
                    QStringLiteral("no linkage found within %1 s; a longer --time-limit may find one")
                        .arg(settings.timeLimit));

    if (parser.isSet(output)) {
        if (QString error = writeLinkage(parser.value(output), result); !error.isEmpty())
            return fail(ExitInput, error);
    }
    const std::string json = answerJson(result, settings, !targets.crankDegrees.empty());
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        return fail(ExitInput, QStringLiteral("cannot write standard output"));
    return 0;
}

}  // namespace cli
