// The atlas command and the atlas a fit opens: the cache's file read, or built and written whole.
#include "cli/atlas_command.h"

#include "cli/messages.h"
#include "fit/atlas.h"

#include <cstdio>
#include <filesystem>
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

// Builds the atlas and writes it to `path`; empty on success, else why it could not be kept.
QString buildAndWrite(const char* program, bool terminal, const std::string& path, std::size_t wanted,
                      std::vector<fit::AtlasEntry>& entries)
{
    fit::AtlasBuildSettings settings;
    settings.entries = wanted;
    settings.threads = fit::defaultThreads();
    settings.progress = progressLine(program, terminal);
    entries = fit::buildAtlasEntries(settings);
    if (terminal)
        std::fputc('\n', stderr);
    if (entries.empty())
        return QStringLiteral("the atlas could not be built");
    const std::string error = fit::writeAtlasFile(path, entries, wanted);
    if (!error.empty())
        return QStringLiteral("cannot write the atlas to %1 (%2)")
            .arg(QString::fromStdString(path), QString::fromStdString(error));
    return {};
}

// The directory made, or why not.
QString prepareDirectory(std::string& path, std::size_t wanted)
{
    const std::string directory = fit::atlasDirectory();
    if (directory.empty())
        return QStringLiteral("no cache directory (neither XDG_CACHE_HOME nor HOME is set)");
    if (!fit::makeAtlasDirectory(directory))
        return QStringLiteral("cannot make the cache directory %1").arg(QString::fromStdString(directory));
    // Asked before a build of half a minute, not after it.
    if (::access(directory.c_str(), W_OK) != 0)
        return QStringLiteral("cannot write to the cache directory %1")
            .arg(QString::fromStdString(directory));
    path = fit::atlasPath(wanted);
    return {};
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
    const std::size_t wanted = fit::atlasEntriesWanted();
    std::string path;
    if (QString error = prepareDirectory(path, wanted); !error.isEmpty())
        return parser.fail(ExitInput, error);
    const bool terminal = isatty(fileno(stderr)) == 1;
    std::vector<fit::AtlasEntry> entries;
    if (QString error = buildAndWrite("quorvel atlas", terminal, path, wanted, entries); !error.isEmpty())
        return parser.fail(ExitInput, error);
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(path, ignored);
    const QString text = QStringLiteral("atlas: %1\nentries: %2\nbytes: %3\n")
                             .arg(QString::fromStdString(path))
                             .arg(entries.size())
                             .arg(static_cast<qulonglong>(bytes));
    return printToStandardOutput(text.toUtf8(), "quorvel atlas");
}

std::unique_ptr<fit::Atlas> atlasForFit(const char* program, bool terminal)
{
    const std::size_t wanted = fit::atlasEntriesWanted();
    const std::string existing = fit::atlasPath(wanted);
    if (!existing.empty()) {
        fit::AtlasReading reading = fit::readAtlasFile(existing, wanted);
        if (reading.state == fit::AtlasFileState::Ready)
            return std::make_unique<fit::Atlas>(std::move(reading.entries));
    }
    std::string path;
    if (QString error = prepareDirectory(path, wanted); !error.isEmpty()) {
        printError(program, error + QStringLiteral("; fitting without the atlas"));
        return nullptr;
    }
    // Told before the build so that the wait is explained; the time limit starts after it.
    printError(program,
               QStringLiteral("building the atlas of linkages in %1 (once; the fit's time limit "
                              "starts after)")
                   .arg(QString::fromStdString(path)));
    std::vector<fit::AtlasEntry> entries;
    if (QString error = buildAndWrite(program, terminal, path, wanted, entries); !error.isEmpty()) {
        // Built but not kept (a full disk): this fit still starts from it.
        printError(program,
                   error
                       + (entries.empty() ? QStringLiteral("; fitting without the atlas")
                                          : QStringLiteral("; this fit uses it unkept")));
        if (entries.empty())
            return nullptr;
    }
    return std::make_unique<fit::Atlas>(std::move(entries));
}

}  // namespace cli
