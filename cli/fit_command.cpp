// The fit command: options, the points file read whole and refused whole, the fit with a progress
// line for a user at a terminal, and the answer as JSON and as a linkage file.
#include "cli/fit_command.h"

#include "cli/atlas_command.h"
#include "cli/json_writer.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "files/linkage_file.h"
#include "files/number_format.h"
#include "fit/atlas.h"
#include "fit/path_fit.h"
#include "model/kinematics.h"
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
const std::vector<Choice<fit::CrankRequirement>> CrankWords{{"full-turn", fit::CrankRequirement::FullTurn},
                                                            {"any", fit::CrankRequirement::Any}};
const ChoiceOption<fit::CrankRequirement> Crank{
    {{QStringLiteral("crank")},
     QStringLiteral("full-turn|any"),
     QStringLiteral("full-turn: the crank turns round, so a motor can drive it;\n"
                    "any: a crank that rocks to and fro too, with a limit position\n"
                    "of transmission angle 0, so only with --min-transmission 0\n"
                    "(default %1)")
         .arg(wordOf(CrankWords, fit::Requirements{}.crank))},
    CrankWords};
const NumberOption<double> MinTransmission{
    {{QStringLiteral("min-transmission")},
     QStringLiteral("DEG"),
     QStringLiteral("the least worst transmission angle, %1 to %2 degrees\n(default %3)")
         .arg(0)
         .arg(QString::fromStdString(formatNumber(fit::Requirements::MaxTransmissionLimit)))
         .arg(QString::fromStdString(formatNumber(fit::Requirements{}.minTransmissionDeg)))},
    {0, fit::Requirements::MaxTransmissionLimit, false, "degrees"}};
const NumberOption<double> MaxSize{
    {{QStringLiteral("max-size")},
     QStringLiteral("R"),
     QStringLiteral("the largest size: the diagonal of the box of every joint over\n"
                    "the motion, in diagonals of the points' box (default %1)")
         .arg(QString::fromStdString(formatNumber(fit::Requirements{}.maxSize)))},
    {fit::Requirements::MinSizeLimit, fit::Requirements::MaxSizeLimit}};
const std::vector<Choice<fit::OrderRequirement>> OrderWords{{"given", fit::OrderRequirement::Given},
                                                            {"any", fit::OrderRequirement::Any}};
const ChoiceOption<fit::OrderRequirement> Order{
    {{QStringLiteral("order")},
     QStringLiteral("given|any"),
     QStringLiteral("given: the curve passes the points in the file's order, one\n"
                    "way round within one turn; any: in any order (default %1;\n"
                    "with crank_deg out of order, any)")
         .arg(wordOf(OrderWords, fit::Requirements{}.order))},
    OrderWords};
const NumberOption<int> Answers{
    {{QStringLiteral("answers")},
     QStringLiteral("N"),
     QStringLiteral("give at most N distinct answers, best first (default %1)").arg(fit::DefaultAnswers)},
    {1, fit::MaxAnswers}};
const Option Output{{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("FILE"),
                    QStringLiteral("also write the first answer's linkage file, for\n"
                                   "curve --linkage and Open")};
const Option NoAtlas{{QStringLiteral("no-atlas")},
                     {},
                     QStringLiteral("start from random linkages only, never from the atlas")};
// The declared highest is the most --answers takes; a line is held to its own --answers.
const NumberOption<int> WriteAnswer{{{QStringLiteral("write-answer")},
                                     QStringLiteral("K"),
                                     QStringLiteral("with -o: write answer K instead, 1 to --answers")},
                                    {1, fit::MaxAnswers}};

QString readPointsFrom(const QString& path, fit::TargetPoints& targets)
{
    QByteArray bytes;
    if (const auto reason = platform::readCappedFile(path, fit::MaxPointsFileBytes, bytes))
        return QStringLiteral("%1: cannot be read (%2)").arg(path, *reason);
    fit::TargetPointsReading reading
        = fit::readTargetPoints(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!reading.targets)
        return QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.error));
    targets = std::move(*reading.targets);
    return {};
}

// What the answer and each line of the answers open with: its distances, its origin, its
// dimensions and its clicks, one entry after another with `separator` between.
void appendAnswerHead(std::string& out, const fit::FitAnswer& answer, const char* separator)
{
    out += "\"error_max\": ";
    appendJsonNumber(out, answer.errorMax);
    out += separator;
    out += "\"error_rms\": ";
    appendJsonNumber(out, answer.errorRms);
    out += separator;
    out += "\"origin\": [";
    appendJsonNumber(out, answer.originX);
    out += ", ";
    appendJsonNumber(out, answer.originY);
    out += ']';
    out += separator;
    appendDimensionsEntry(out, answer.dimensions, DimensionsBraces::Tight);
    out += separator;
    appendClicks(out, answer.clicks);
}

// One answer on one line, so that a script can cut the array apart line by line too.
void appendAnswer(std::string& out, const fit::FitAnswer& answer)
{
    out += '{';
    appendAnswerHead(out, answer, ", ");
    const std::string_view crank = crankMotionName(answer.crank);
    out += crank.empty() ? ", \"crank\": null" : ", \"crank\": \"" + std::string(crank) + '"';
    out += ", \"crank_range_deg\": ";
    appendJsonNumber(out, answer.crankRangeDeg);
    out += ", \"transmission_min_deg\": ";
    appendJsonNumber(out, answer.transmissionMinDeg);
    out += ", \"size\": ";
    appendJsonNumber(out, answer.size);
    out += answer.inOrder ? ", \"in_order\": true" : ", \"in_order\": false";
    out += answer.meets() ? ", \"meets\": true" : ", \"meets\": false";
    if (!answer.meets()) {
        out += ", \"misses\": [";
        for (std::size_t k = 0; k < answer.misses.size(); ++k) {
            out += k > 0 ? ", {\"requirement\": " : "{\"requirement\": ";
            appendJsonString(out, fit::requirementName(answer.misses[k].kind));
            out += ", \"by\": ";
            appendJsonNumber(out, answer.misses[k].by);
            out += '}';
        }
        out += ']';
    }
    out += '}';
}

// The whole answer of a fit that found one: the first answer's head, then the run, the
// requirements asked and every answer.
std::string answerJson(const fit::FitResult& result, const fit::FitSettings& settings,
                       const fit::TargetPoints& targets)
{
    std::string out = "{\n  ";
    appendAnswerHead(out, result.answers.front(), ",\n  ");
    out += ",\n  \"sketch_size\": ";
    appendNumber(out, fit::FitSketchSize);
    out += ",\n  \"evaluations\": " + std::to_string(result.evaluations);
    out += ",\n  \"seconds\": ";
    appendJsonNumber(out, std::round(result.seconds * 1000) / 1000);
    out += ",\n  \"seed\": " + std::to_string(settings.seed);
    out += targets.crankDegrees.empty() ? ",\n  \"timing\": \"free\"" : ",\n  \"timing\": \"prescribed\"";
    out += ",\n  \"stopped\": \"" + fit::stopName(result.stopped) + '"';
    const fit::Requirements& asked = settings.requirements;
    out += ",\n  \"requirements\": {\"crank\": \"" + wordOf(CrankWords, asked.crank).toStdString();
    out += "\", \"min_transmission_deg\": ";
    appendJsonNumber(out, asked.minTransmissionDeg);
    out += ", \"max_size\": ";
    appendJsonNumber(out, asked.maxSize);
    out += ", \"order\": \"" + wordOf(OrderWords, asked.order).toStdString() + "\"}";
    out += ",\n  \"answers\": [";
    for (std::size_t k = 0; k < result.answers.size(); ++k) {
        out += k > 0 ? ",\n    " : "\n    ";
        appendAnswer(out, result.answers[k]);
    }
    out += result.answers.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Every set of points a fit takes fits in a linkage file.
static_assert(MaxLinkageFilePoints >= fit::MaxTargetPoints);

// The linkage file with the points it was fitted to and its joint 1's place among them, so that
// Open shows the answer over its path; replaced whole or not at all.
QString writeLinkage(const QString& path, const fit::FitAnswer& answer, const fit::TargetPoints& targets)
{
    InputSketch sketch = answer.clicks;
    sketch.inputAreaSize = fit::FitSketchSize;
    LinkageFile file = linkageFileOf(answer.dimensions, sketch);
    file.fit = LinkageFilePoints{targets.points, targets.crankDegrees, answer.originX, answer.originY};
    const LinkageFileWriting writing = writeLinkageFile(file);
    if (!writing.error.empty())
        return QStringLiteral("cannot write %1 (%2)").arg(path, QString::fromStdString(writing.error));
    if (const auto reason = platform::writeFileAtomically(path, QByteArray::fromStdString(writing.bytes)))
        return QStringLiteral("cannot write %1 (%2)").arg(path, *reason);
    return {};
}

}  // namespace

const std::vector<const Option*>& fitOptions()
{
    static const std::vector<const Option*> options{
        &Points, &Crank,     &MinTransmission, &MaxSize, &Order,  &Answers,
        &Seed,   &TimeLimit, &Threads,         &NoAtlas, &Output, &WriteAnswer};
    return options;
}

namespace {

// A fit read whole from its command line and its points file: what to fit, how, and where the
// chosen answer goes.
struct FitCommand {
    fit::FitSettings settings;
    fit::TargetPoints targets;
    QString pointsPath;
    QString outputPath;  // empty: no linkage file is written
    int writeAnswer = 1;
    bool useAtlas = true;
};

// The requirements, the search's settings and the answer -o writes.
std::optional<Refusal> readFitSettings(const CommandLine& parser, FitCommand& command)
{
    fit::FitSettings& settings = command.settings;
    fit::Requirements& requirements = settings.requirements;
    for (const QString& error :
         {parser.readChoice(Crank, requirements.crank),
          parser.readNumber(MinTransmission, requirements.minTransmissionDeg),
          parser.readNumber(MaxSize, requirements.maxSize), parser.readChoice(Order, requirements.order),
          parser.readNumber(Answers, settings.answers), parser.readNumber(Seed, settings.seed),
          parser.readNumber(TimeLimit, settings.timeLimit), parser.readNumber(Threads, settings.threads)}) {
        if (!error.isEmpty())
            return usageRefusal(error);
    }
    if (parser.isSet(WriteAnswer)) {
        if (!parser.isSet(Output))
            return usageRefusal(
                QStringLiteral("--write-answer is for -o: it chooses the answer the file holds"));
        NumberLimits<int> limits = WriteAnswer.limits;
        limits.highest = settings.answers;
        if (QString error = readNumber(QStringLiteral("--write-answer"), parser.value(WriteAnswer), limits,
                                       command.writeAnswer);
            !error.isEmpty())
            return usageRefusal(error + QStringLiteral(" (--answers %1)").arg(settings.answers));
    }
    return std::nullopt;
}

std::optional<Refusal> readFitCommand(const CommandLine& parser, FitCommand& command)
{
    if (!parser.isSet(Points))
        return usageRefusal(QStringLiteral("--points FILE is needed: the points to fit, x,y per line"));
    if (std::optional<Refusal> refusal = readFitSettings(parser, command))
        return refusal;
    command.pointsPath = parser.value(Points);
    command.outputPath = parser.value(Output);
    command.useAtlas = !parser.isSet(NoAtlas);
    if (QString error = readPointsFrom(command.pointsPath, command.targets); !error.isEmpty())
        return Refusal{ExitInput, error};
    // Asked for the file's order where its crank angles fix another, the fit could only fail.
    // Without --order, a file of such angles is fitted in the order its angles give.
    fit::Requirements& requirements = command.settings.requirements;
    if (parser.isSet(Order) && requirements.order == fit::OrderRequirement::Given
        && !fit::orderCanBeAsked(command.targets))
        return usageRefusal(QStringLiteral("--order given contradicts the crank angles of %1, which do not "
                                           "pass the points one way round within one turn")
                                .arg(command.pointsPath));
    requirements = fit::requirementsFor(command.targets, requirements);
    return std::nullopt;
}

// The answer -o writes: the search may find fewer distinct answers than --answers allows; that is
// its outcome on these points, told as "no linkage found" is, not a mistake on the command line.
std::optional<Refusal> writeChosenAnswer(const FitCommand& command, const fit::FitResult& result)
{
    const int found = static_cast<int>(result.answers.size());
    if (command.writeAnswer > found) {
        // Only a search the clock cut short might find more; one that converged or settled would not.
        const QString hint = result.stopped == fit::FitStop::TimeLimit
            ? QStringLiteral("; a longer --time-limit may find more")
            : QString();
        return Refusal{ExitInput,
                       QStringLiteral("--write-answer %1: the search found %2 distinct answer%3%4")
                           .arg(command.writeAnswer)
                           .arg(found)
                           .arg(found == 1 ? QString() : QStringLiteral("s"), hint)};
    }
    const fit::FitAnswer& chosen = result.answers[static_cast<std::size_t>(command.writeAnswer - 1)];
    if (QString error = writeLinkage(command.outputPath, chosen, command.targets); !error.isEmpty())
        return Refusal{ExitInput, error};
    return std::nullopt;
}

int runFitCommand(const CommandLine& parser, FitCommand& command)
{
    fit::FitSettings& settings = command.settings;
    // A user at a terminal sees the search go on; a pipe or a log gets only the answer.
    const bool terminal = isatty(fileno(stderr)) == 1;
    // Opened (or built, saying so) before the fit, whose time limit starts after.
    const std::unique_ptr<fit::Atlas> atlas
        = command.useAtlas ? atlasForFit("quorvel fit", terminal) : nullptr;
    settings.atlas = atlas.get();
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
    const fit::FitResult result = fit::fitPoints(command.targets, settings);
    if (terminal)
        std::fputc('\n', stderr);
    if (!result.found)
        return parser.fail(ExitInput,
                           QStringLiteral("no linkage found within %1 s; a longer --time-limit may find one")
                               .arg(settings.timeLimit));
    if (!command.outputPath.isEmpty()) {
        if (const std::optional<Refusal> refusal = writeChosenAnswer(command, result))
            return parser.fail(refusal->exitCode, refusal->message);
    }
    const std::string json = answerJson(result, settings, command.targets);
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        return parser.fail(ExitInput, QStringLiteral("cannot write standard output"));
    return 0;
}

}  // namespace

int runFit(const QStringList& arguments)
{
    std::vector<const Option*> options{&HelpOption};
    options.insert(options.end(), fitOptions().begin(), fitOptions().end());
    CommandLine parser("quorvel fit", std::move(options));
    if (const std::optional<int> end = parser.parse(arguments))
        return *end;
    FitCommand command;
    if (const std::optional<Refusal> refusal = readFitCommand(parser, command))
        return parser.fail(refusal->exitCode, refusal->message);
    return runFitCommand(parser, command);
}

}  // namespace cli
