// Which arguments the command line answers itself, and the texts of --help and --version.
#include "cli/command_line.h"

#include "cli/curve_command.h"
#include "cli/fit_command.h"
#include "cli/messages.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <string_view>

namespace cli {

namespace {

// One text for `quorvel --help` and `quorvel curve --help`, kept in step with the manual page.
constexpr const char* HelpText
    = "Usage: quorvel [FILE.kelvara]\n"
      "       quorvel curve [--linkage FILE | --dimensions LIST] [--clicks LIST]\n"
      "                     [--step-position N] [--format csv|json|svg] [--kinematics]\n"
      "                     [-o FILE]\n"
      "       quorvel curve --batch [--joints] [--kinematics] [--format jsonl] [-o FILE]\n"
      "                     < linkages.jsonl\n"
      "       quorvel fit --points POINTS.csv [--seed N] [--time-limit SECONDS]\n"
      "                   [--threads N] [-o OUT.kelvara]\n"
      "       quorvel --help | --version\n"
      "\n"
      "Kelvara animates a Stephenson III six-bar linkage and draws its coupler curve.\n"
      "\n"
      "Without a command quorvel starts the desktop program; a linkage file given opens on\n"
      "the first input page as Open would. Qt's own options (-platform, -style, ...) apply.\n"
      "\n"
      "  -h, --help             show this help and exit\n"
      "  -v, --version          show the version and exit\n"
      "\n"
      "quorvel curve computes, without a display, what the animation page computes for the\n"
      "same linkage: one row per solved step, in sweep order, numbers in the C locale.\n"
      "\n"
      "  --linkage FILE         the linkage of a .kelvara file (its dimensions and clicks)\n"
      "  --dimensions LIST      all thirteen dimensions, such as\n"
      "                         a=2,Bx=5,By=0,c=3,b=3,d=3,e=1,Gx=7,Gy=2,f=2,g=3,h=3,i=3\n"
      "                         (without this and --linkage: the input page's defaults)\n"
      "  --clicks LIST          the eight clicked joints x1,y1,...,x8,y8 in sketch pixels,\n"
      "                         y down; they choose the branches, and give the dimensions\n"
      "                         when neither --dimensions nor --linkage does\n"
      "  --step-position N      the step-size trackbar position, 0 to 100 (default 50)\n"
      "  --format FORMAT        csv (default): step,crank_deg,x1,y1,...,x8,y8;\n"
      "                         json: the same rows with the inputs; svg: the curve\n"
      "  -o, --output FILE      write FILE (replaced whole or not at all), not standard output;\n"
      "                         an existing device or FIFO is written into in place\n"
      "  --batch                read JSON lines from standard input, one linkage a line:\n"
      "                         {\"dimensions\": {...}, \"clicks\": [[x,y],...], \"step_position\": N}\n"
      "                         and write one JSON line for each, in the same order\n"
      "  --joints               with --batch: all eight joints of each row, not only joint 8\n"
      "  --kinematics           csv, json: after y8 each joint's velocity and acceleration per\n"
      "                         radian of crank angle, vx1,vy1,...,vx8,vy8,ax1,ay1,...,ax8,ay8,\n"
      "                         and the transmission angles mu3,mu6 in degrees (nan, in JSON\n"
      "                         null, at a limit position); json and --batch add a \"summary\":\n"
      "                         crank (\"full turn\" or \"rocker\"), crank_range_deg, limit_rows,\n"
      "                         mu3_min_deg, mu3_max_deg, mu6_min_deg, mu6_max_deg,\n"
      "                         coupler_speed_max, coupler_acceleration_max; not with svg\n"
      "                         e.g. quorvel curve --kinematics --format json -o motion.json\n"
      "\n"
      "quorvel fit finds a linkage whose coupler curve passes through the points of a CSV\n"
      "file (header x,y, or x,y,crank_deg for each point's crank angle after the first's;\n"
      "3 to 40 points) and writes one JSON object: error_max, error_rms (measured on the\n"
      "curve curve draws at --step-position 100, moved by origin), origin, dimensions,\n"
      "clicks, evaluations, seconds, seed, timing.\n"
      "\n"
      "  --points FILE          the points to fit\n"
      "  --seed N               the search's seed (default 1): the same seed, the same answer\n"
      "  --time-limit SECONDS   stop searching after this long (default 10)\n"
      "  --threads N            search on N threads (default 1); the answer is the same\n"
      "  -o, --output FILE      also write the linkage file, for curve --linkage and Open\n"
      "\n"
      "Exit status: 0 done, 1 bad input (a linkage file, standard input, a write that failed),\n"
      "2 bad usage (an unknown option, an option given twice, a value that the option does not\n"
      "take). A line of a batch that cannot be read gets an \"error\" line of its own and the\n"
      "batch goes on.\n";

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

int printHelp(const char* program) { return printToStandardOutput(HelpText, program); }

std::optional<int> dispatch(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "curve") == 0) {
        QStringList arguments;
        for (int k = 2; k < argc; ++k)
            arguments << QString::fromLocal8Bit(argv[k]);
        return runCurve(arguments);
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
