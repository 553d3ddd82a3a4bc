// The atlas command and the atlas a fit opens, both by the fit library's one rule (openAtlas).
#include "cli/atlas_command.h"

#include "cli/messages.h"
#include "fit/atlas.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace cli {

namespace {

// Progress on a terminal, one line rewritten; nothing otherwise.
std::function<void(std::size_t, std::size_t)> progressLine(const char* program, bool terminal)
{
    if (!terminal)
        return {};
    return [program](std::size_t kept, std::size_t wanted) {
        std::fprintf(stderr, "\r%s: building the atlas, %zu of %zu linkages   ", program, kept, wanted);
        std::fflush(stderr);
    };
}

// The atlas opened (or, with `rebuild`, built) by the fit library's one rule, with the progress
// line ended once a build has run on a terminal.
fit::AtlasOpening openOrBuild(const char* program, bool terminal, bool rebuild,
                              std::function<void(const std::string&)> building)
{
    bool built = false;
    fit::AtlasOpenSettings settings;
    settings.wanted = fit::atlasEntriesWanted();
    settings.rebuild = rebuild;
    settings.threads = fit::defaultThreads();
    settings.building = [&](const std::string& path) {
        built = true;
        if (building)
            building(path);
    };
    settings.progress = progressLine(program, terminal);
    fit::AtlasOpening opening = fit::openAtlas(settings);
    if (built && terminal)
        std::fputc('\n', stderr);
    return opening;
}

}  // namespace

const std::vector<const Option*>& atlasOptions()
{
    static const std::vector<const Option*> options{};
    return options;
}

int runAtlas(const QStringList& arguments)
{
    std::vector<const Option*> options{&HelpOption};
    CommandLine parser("quorvel atlas", std::move(options));
    if (const std::optional<int> end = parser.parse(arguments))
        return *end;
    const bool terminal = isatty(fileno(stderr)) == 1;
    const fit::AtlasOpening opening = openOrBuild("quorvel atlas", terminal, true, {});
    // Built but not kept is a failure here: keeping it is all this command is for.
    if (!opening.atlas || !opening.problem.empty())
        return parser.fail(ExitInput, QString::fromStdString(opening.problem));
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(opening.path, ignored);
    const QString text = QStringLiteral("atlas: %1\nentries: %2\nbytes: %3\n")
                             .arg(QString::fromStdString(opening.path))
                             .arg(opening.atlas->size())
                             .arg(static_cast<qulonglong>(bytes));
    return printToStandardOutput(text.toUtf8(), "quorvel atlas");
}

std::unique_ptr<fit::Atlas> atlasForFit(const char* program, bool terminal)
{
    // Told before the build so that the wait is explained; the time limit starts after it.
    fit::AtlasOpening opening = openOrBuild(program, terminal, false, [program](const std::string& path) {
        printError(program,
                   QStringLiteral("building the atlas of linkages in %1 (once; the fit's time limit "
                                  "starts after)")
                       .arg(QString::fromStdString(path)));
    });
    if (!opening.problem.empty())
        // Built but not kept (a full disk): this fit still starts from it.
        printError(program,
                   QString::fromStdString(opening.problem)
                       + (opening.atlas ? QStringLiteral("; this fit uses it unkept")
                                        : QStringLiteral("; fitting without the atlas")));
    return std::move(opening.atlas);
}

}  // namespace cli
