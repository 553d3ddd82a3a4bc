// Which arguments the command line answers itself, and the texts of --help and --version.
#include "cli/command_line.h"

#include "cli/atlas_command.h"
#include "cli/curve_command.h"
#include "cli/fit_command.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "fit/path_fit.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <string_view>

namespace cli {

namespace {

const Option VersionOption{{QStringLiteral("v"), QStringLiteral("version")},
                           {},
                           QStringLiteral("show the version and exit")};

// One text for `quorvel --help` and every command's --help, kept in step with the manual page. Each
// option's lines come from its command's declaration of it.
QString helpText()
{
    return QStringLiteral(
               "Usage: quorvel [FILE.kelvara]\n"
               "       quorvel curve [--linkage FILE | --dimensions LIST] [--clicks LIST]\n"
               "                     [--step-position N] [--format csv|json|svg] [--kinematics]\n"
               "                     [--forces [--density KG/M] [--length-unit M] [--rpm RPM]\n"
               "                               [--gravity G] [--load FX,FY]] [-o FILE]\n"
               "       quorvel curve --batch [--joints] [--kinematics] [--forces ...]\n"
               "                     [--format jsonl] [-o FILE] < linkages.jsonl\n"
               "       quorvel fit --points POINTS.csv [--crank full-turn|any]\n"
               "                   [--min-transmission DEG] [--max-size R] [--order given|any]\n"
               "                   [--answers N] [--seed N] [--time-limit SECONDS] [--threads N]\n"
               "                   [--no-atlas] [-o OUT.kelvara [--write-answer K]]\n"
               "       quorvel atlas\n"
               "       quorvel --help | --version\n"
               "\n"
               "Kelvara animates a Stephenson III six-bar linkage and draws its coupler curve.\n"
               "\n"
               "Without a command quorvel starts the desktop program; a linkage file given opens on\n"
               "the first input page as Open would. Qt's own options (-platform, -style, ...) apply.\n"
               "\n")
        + optionsHelp({&HelpOption, &VersionOption})
        + QStringLiteral(
               "\n"
               "quorvel curve computes, without a display, what the animation page computes for the\n"
               "same linkage: one row per solved step, in sweep order, numbers in the C locale.\n"
               "\n")
        + optionsHelp(curveOptions())
        + QStringLiteral(
              "\n"
              "quorvel fit finds linkages whose coupler curve passes through the points of a CSV\n"
              "file (header x,y, or x,y,crank_deg for each point's crank angle after the first's;\n"
              "%1 to %2 points) and meet the requirements below, and writes one JSON object:\n"
              "error_max, error_rms (measured on the curve curve draws at --step-position %3,\n"
              "moved by origin), origin, dimensions, clicks, evaluations, seconds, seed, timing,\n"
              "stopped, requirements, and answers: distinct answers, those that meet every\n"
              "requirement first, then by error_max, each with crank, crank_range_deg,\n"
              "transmission_min_deg, size, in_order, meets and what it misses; the fields\n"
              "before requirements repeat the first answer.\n"
              "\n")
              .arg(fit::MinTargetPoints)
              .arg(fit::MaxTargetPoints)
              .arg(fit::JudgingStepPosition)
        + optionsHelp(fitOptions())
        + QStringLiteral(
               "\n"
               "quorvel fit starts from the atlas: a million full-turn linkages keyed by the shapes of\n"
               "their coupler curves, built by quorvel itself the first time a fit needs it (about two\n"
               "minutes on two cores; the time limit starts after) and kept in $XDG_CACHE_HOME/quorvel\n"
               "(else ~/.cache/quorvel), about 170 MB. quorvel atlas builds it again and says where it\n"
               "is, how many entries and how large; removing that folder removes it.\n"
               "\n"
               "Exit status: 0 done, 1 bad input (a linkage file, standard input, a write that failed),\n"
               "2 bad usage (an unknown option, an option given twice, a value that the option does not\n"
               "take). A line of a batch that cannot be read gets an \"error\" line of its own and the\n"
               "batch goes on.\n");
}

bool isOneOf(const char* argument, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (std::strcmp(argument, name) == 0)
            return true;
    }
    return false;
}

// The options that QCoreApplication, QGuiApplication, QApplication and the xcb platform take out of
// the command line in Qt 6 on Linux (either with one dash or with two); anything else that starts
// with a dash would reach the program unread. Those with a value take it as the next argument;
// -style, -stylesheet and -qmljsdebugger also as -name=value.
constexpr std::string_view QtOptionsWithValue[] = {"platform",
                                                   "platformpluginpath",
                                                   "platformtheme",
                                                   "plugin",
                                                   "qwindowgeometry",
                                                   "qwindowtitle",
                                                   "qwindowicon",
                                                   "geometry",
                                                   "title",
                                                   "icon",
                                                   "session",
                                                   "style",
                                                   "stylesheet",
                                                   "display",
                                                   "name",
                                                   "visual",
                                                   "qmljsdebugger"};
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount", "testability", "sync", "nograb", "dograb"};
constexpr std::string_view QtOptionsJoined[] = {"style=", "stylesheet=", "qmljsdebugger="};

template <std::size_t N> bool listed(std::string_view name, const std::string_view (&list)[N])
{
    for (std::string_view known : list) {
        if (name == known)
            return true;
    }
    return false;
}

// Empty when every option on the desktop program's command line is one of Qt's; otherwise why not.
QString desktopUsageError(int argc, char* argv[])
{
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument.empty() || argument.front() != '-')
            continue;
        std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        if (listed(name, QtFlags))
            continue;
        if (listed(name, QtOptionsWithValue)) {
            if (k + 1 >= argc)
                return QStringLiteral("missing value after '%1'").arg(QString::fromLocal8Bit(argv[k]));
            ++k;
            continue;
        }
        bool joined = false;
        for (std::string_view prefix : QtOptionsJoined)
            joined = joined || name.starts_with(prefix);
        if (!joined)
            return QStringLiteral("unknown option '%1' (quorvel --help lists the options)")
                .arg(QString::fromLocal8Bit(argv[k]));
    }
    return {};
}

}  // namespace

int printHelp(const char* program) { return printToStandardOutput(helpText().toUtf8(), program); }

std::optional<int> dispatch(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "curve") == 0) {
        QStringList arguments;
        for (int k = 2; k < argc; ++k)
            arguments << QString::fromLocal8Bit(argv[k]);
        return runCurve(arguments);
    }
    if (argc >= 2 && std::strcmp(argv[1], "atlas") == 0) {
        QStringList arguments;
        for (int k = 2; k < argc; ++k)
            arguments << QString::fromLocal8Bit(argv[k]);
        return runAtlas(arguments);
    }
    if (argc >= 2 && std::strcmp(argv[1], "fit") == 0) {
        QStringList arguments;
        for (int k = 2; k < argc; ++k)
            arguments << QString::fromLocal8Bit(argv[k]);
        return runFit(arguments);
    }
    // Anywhere on the line, as a user types them after a file or after Qt's options; the first
    // one decides. A Qt option's value is never spelt like these.
    for (int k = 1; k < argc; ++k) {
        if (isOneOf(argv[k], {"-h", "--help", "-?"}))
            return printHelp("quorvel");
        if (isOneOf(argv[k], {"-v", "--version"}))
            return printToStandardOutput("quorvel " QUORVEL_VERSION "\n", "quorvel");
    }
    // Told here, before any window: a desktop program given an option it does not know would
    // otherwise start with it ignored, or, without a display, end in Qt's own messages.
    if (const QString error = desktopUsageError(argc, argv); !error.isEmpty()) {
        printError("quorvel", error);
        return ExitUsage;
    }
    return std::nullopt;
}

}  // namespace cli
