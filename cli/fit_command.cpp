// The fit command: options, the points file read whole and refused whole, the fit with a progress
// line for a user at a terminal, and the answer as JSON and as a linkage file.
#include "cli/fit_command.h"

#include "cli/json_number.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "fit/path_fit.h"
#include "platform/file_io.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

const Option Points{{QStringLiteral("points")}, QStringLiteral("FILE"), QStringLiteral("the points to fit")};
const NumberOption<std::uint64_t> Seed{
    {{QStringLiteral("seed")},
     QStringLiteral("N"),
     QStringLiteral("the search's seed (default %1): the same seed, the same answer")
         .arg(fit::FitSettings{}.seed)},
    {0, std::numeric_limits<std::uint64_t>::max()}};
const NumberOption<double> TimeLimit{
    {{QStringLiteral("time-limit")},
     QStringLiteral("SECONDS"),
     QStringLiteral("stop searching after this long (default %1)")
         .arg(QString::fromStdString(formatNumber(fit::FitSettings{}.timeLimit)))},
    {0, fit::MaxTimeLimit, true, "seconds"}};
const NumberOption<int> Threads{{{QStringLiteral("threads")},
                                 QStringLiteral("N"),
                                 QStringLiteral("search on N threads (default %1); the answer is the same")
                                     .arg(fit::FitSettings{}.threads)},
                                {1, fit::MaxThreads}};
const Option Output{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("FILE"),
                    QStringLiteral("also write the linkage file, for curve --linkage and Open")};

QString readPointsFrom(const QString& path, fit::TargetPoints& targets)
{
    QByteArray bytes;
    // One byte past the limit is enough for the reader to refuse a larger file; a FIFO or a device
    // is refused by readFileStart, never waited on.
    if (const auto reason
        = platform::readFileStart(path, static_cast<qint64>(fit::MaxPointsFileBytes) + 1, bytes))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, *reason);
    fit::TargetPointsReading reading
        = fit::readTargetPoints(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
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
    out += "],\n  ";
    appendDimensionsEntry(out, result.dimensions, DimensionsBraces::Tight);
    out += ",\n  \"clicks\": [";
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

const std::vector<const Option*>& fitOptions()
{
    static const std::vector<const Option*> options{&Points, &Seed, &TimeLimit, &Threads, &Output};
    return options;
}

int runFit(const QStringList& arguments)
{
    std::vector<const Option*> options{&HelpOption};
    options.insert(options.end(), fitOptions().begin(), fitOptions().end());
    CommandLine parser("quorvel fit", std::move(options));
    if (const std::optional<int> end = parser.parse(arguments))
        return *end;
    const auto fail = [&](int exitCode, const QString& message) { return parser.fail(exitCode, message); };
    if (!parser.isSet(Points))
        return fail(ExitUsage, QStringLiteral("--points FILE is needed: the points to fit, x,y per line"));

    fit::FitSettings settings;
    for (const QString& error :
         {parser.readNumber(Seed, settings.seed), parser.readNumber(TimeLimit, settings.timeLimit),
          parser.readNumber(Threads, settings.threads)}) {
        if (!error.isEmpty())
            return fail(ExitUsage, error);
    }

    fit::TargetPoints targets;
    if (QString error = readPointsFrom(parser.value(Points), targets); !error.isEmpty())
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

    if (parser.isSet(Output)) {
        if (QString error = writeLinkage(parser.value(Output), result); !error.isEmpty())
            return fail(ExitInput, error);
    }
    const std::string json = answerJson(result, settings, !targets.crankDegrees.empty());
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        return fail(ExitInput, QStringLiteral("cannot write standard output"));
    return 0;
}

}  // namespace cli
