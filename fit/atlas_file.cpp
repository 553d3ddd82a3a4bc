// The atlas file: a header with the version, the build's parameters and a checksum, then the
// entries as they lie in memory. Written whole or not at all, read whole and trusted only when
// everything in the header agrees.
#include "fit/atlas.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fit {

namespace {

constexpr char Magic[8] = {'Q', 'V', 'A', 'T', 'L', 'A', 'S', '\n'};

struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t entryBytes;
    std::uint64_t entries;
    std::uint64_t wanted;
    std::uint32_t harmonics;
    std::uint32_t samples;
    std::uint64_t checksum;
};
static_assert(sizeof(Header) == 48);

// A 64-bit checksum of the entries, word by word (a byte at a time would cost more than reading
// the file): finds a truncated, torn or altered file, not a deliberate forgery.
std::uint64_t checksumOf(const std::vector<AtlasEntry>& entries)
{
    std::uint64_t sum = 0x243f6a8885a308d3ULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(entries.data());
    const std::size_t count = entries.size() * sizeof(AtlasEntry) / sizeof(std::uint64_t);
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t word;
        std::memcpy(&word, bytes + k * sizeof word, sizeof word);
        sum = (sum ^ word) * 0x100000001b3ULL;
        sum ^= sum >> 29;
    }
    return sum;
}

Header headerFor(std::size_t entries, std::size_t wanted)
{
    Header h{};
    std::memcpy(h.magic, Magic, sizeof Magic);
    h.version = AtlasVersion;
    h.entryBytes = sizeof(AtlasEntry);
    h.entries = entries;
    h.wanted = wanted;
    h.harmonics = DescriptorHarmonics;
    h.samples = AtlasSamples;
    return h;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

AtlasReading readAtlasFile(const std::string& path, std::size_t wanted)
{
    AtlasReading reading;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reading.state = errno == ENOENT ? AtlasFileState::Missing : AtlasFileState::Corrupt;
        return reading;
    }
    Header h{};
    if (std::fread(&h, sizeof h, 1, file.get()) != 1 || std::memcmp(h.magic, Magic, sizeof Magic) != 0) {
        reading.state = AtlasFileState::Corrupt;
        return reading;
    }
    const Header expected = headerFor(wanted, wanted);
    if (h.version != expected.version || h.entryBytes != expected.entryBytes || h.wanted != expected.wanted
        || h.harmonics != expected.harmonics || h.samples != expected.samples) {
        reading.state = AtlasFileState::Stale;
        return reading;
    }
    // A build may keep fewer entries than wanted only if it gave up; never more.
    if (h.entries == 0 || h.entries > wanted) {
        reading.state = AtlasFileState::Corrupt;
        return reading;
    }
    std::vector<AtlasEntry> entries(h.entries);
    char extra;
    if (std::fread(entries.data(), sizeof(AtlasEntry), entries.size(), file.get()) != entries.size()
        || std::fread(&extra, 1, 1, file.get()) != 0 || checksumOf(entries) != h.checksum) {
        reading.state = AtlasFileState::Corrupt;
        return reading;
    }
    reading.state = AtlasFileState::Ready;
    reading.entries = std::move(entries);
    return reading;
}

std::string writeAtlasFile(const std::string& path, const std::vector<AtlasEntry>& entries,
                           std::size_t wanted)
{
    Header h = headerFor(entries.size(), wanted);
    h.checksum = checksumOf(entries);
    const std::string temporary = path + ".part" + std::to_string(::getpid());
    std::string error;
    {
        File file(std::fopen(temporary.c_str(), "wb"));
        if (!file)
            return std::strerror(errno);
        if (std::fwrite(&h, sizeof h, 1, file.get()) != 1
            || std::fwrite(entries.data(), sizeof(AtlasEntry), entries.size(), file.get()) != entries.size()
            || std::fflush(file.get()) != 0 || ::fsync(::fileno(file.get())) != 0)
            error = std::strerror(errno);
        if (std::fclose(file.release()) != 0 && error.empty())
            error = std::strerror(errno);
    }
    if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = std::strerror(errno);
    if (!error.empty())
        std::remove(temporary.c_str());
    return error;
}

std::string atlasDirectory()
{
    // The XDG rules: a relative XDG_CACHE_HOME is invalid and ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::string(cache) + "/quorvel";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache/quorvel";
    return {};
}

std::string atlasPath(std::size_t wanted)
{
    const std::string directory = atlasDirectory();
    if (directory.empty())
        return {};
    return directory + "/atlas-" + std::to_string(wanted) + ".bin";
}

std::size_t atlasEntriesWanted()
{
    const char* text = std::getenv("QUORVEL_ATLAS_ENTRIES");
    if (!text || !*text)
        return DefaultAtlasEntries;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-' || value < 1000 || value > DefaultAtlasEntries)
        return DefaultAtlasEntries;
    return static_cast<std::size_t>(value);
}

bool makeAtlasDirectory(const std::string& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return !error && std::filesystem::is_directory(directory, error);
}

}  // namespace fit
