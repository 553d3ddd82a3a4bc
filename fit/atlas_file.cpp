// The atlas file: a header with the version, the build's parameters, the index's size and a
// checksum, then the entries as they lie in memory, then the lookup's index. Written whole or not
// at all, read whole and trusted only when everything in the header agrees; and the one rule of
// where the file lives and when it is built again.
#include "fit/atlas.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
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
    std::uint64_t indexBytes;
    std::uint64_t checksum;
};
static_assert(sizeof(Header) == 56);

// An index holds well under this many bytes an entry (a place in the order and a share of the
// nodes): a header that says more is damaged, and is not allowed to ask for the memory.
constexpr std::uint64_t MostIndexBytesPerEntry = 64;
// The file is read this much at a time, so that a stop is seen within a few milliseconds.
constexpr std::size_t ReadPiece = std::size_t{4} << 20;

// A 64-bit checksum of what follows the header, word by word (a byte at a time would cost more
// than reading the file): finds a truncated, torn or altered file, not a deliberate forgery. Fed
// in pieces whose sizes are whole words but for the last.
class Checksum {
public:
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        const std::size_t words = bytes / sizeof(std::uint64_t);
        for (std::size_t k = 0; k < words; ++k) {
            std::uint64_t word;
            std::memcpy(&word, p + k * sizeof word, sizeof word);
            mix(word);
        }
        if (const std::size_t tail = bytes % sizeof(std::uint64_t); tail != 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + words * sizeof word, tail);
            mix(word);
        }
    }
    std::uint64_t value() const { return sum_; }

private:
    void mix(std::uint64_t word)
    {
        sum_ = (sum_ ^ word) * 0x100000001b3ULL;
        sum_ ^= sum_ >> 29;
    }
    std::uint64_t sum_ = 0x243f6a8885a308d3ULL;
};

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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly `bytes`; false at an early end or an error.
bool readFully(int fd, void* into, std::size_t bytes)
{
    auto* p = static_cast<unsigned char*>(into);
    while (bytes > 0) {
        const ssize_t got = ::read(fd, p, bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
}

// Memory fresh from the system arrives a 4 KB page at a time, and filling 160 MB of it costs
// more in page faults than the read itself; where the system offers 2 MB pages on request, the
// entries take them. Only advice: without it the read is slower, never different.
void preferHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t Huge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + Huge - 1) & ~(Huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(Huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

AtlasReading readAtlasFile(const std::string& path, std::size_t wanted, const std::atomic<bool>* stop)
{
    AtlasReading reading;
    // Not blocking: a FIFO or a device put where the atlas belongs would hold the open until
    // someone writes to it. It is refused below, as anything but a regular file is.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        reading.state = errno == ENOENT ? AtlasFileState::Missing : AtlasFileState::Corrupt;
        return reading;
    }
    reading.state = AtlasFileState::Corrupt;
    struct stat info { };
    Header h{};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !readFully(file.get(), &h, sizeof h)
        || std::memcmp(h.magic, Magic, sizeof Magic) != 0)
        return reading;
    const Header expected = headerFor(wanted, wanted);
    if (h.version != expected.version || h.entryBytes != expected.entryBytes || h.wanted != expected.wanted
        || h.harmonics != expected.harmonics || h.samples != expected.samples) {
        reading.state = AtlasFileState::Stale;
        return reading;
    }
    // A build may keep fewer entries than wanted only if it gave up; never more. The counts are
    // bounded before they are multiplied, and the file must be exactly as long as they say.
    if (h.entries == 0 || h.entries > wanted || h.indexBytes > h.entries * MostIndexBytesPerEntry
        || static_cast<std::uint64_t>(info.st_size)
            != sizeof h + h.entries * sizeof(AtlasEntry) + h.indexBytes)
        return reading;

    const auto stopped = [&] { return stop && stop->load(std::memory_order_acquire); };
    Checksum sum;
    // Grown a piece at a time, so that even making room for the entries waits for no stop.
    std::vector<AtlasEntry> entries;
    entries.reserve(h.entries);
    preferHugePages(entries.data(), h.entries * sizeof(AtlasEntry));
    constexpr std::size_t PieceEntries = ReadPiece / sizeof(AtlasEntry);
    while (entries.size() < h.entries) {
        if (stopped()) {
            reading.state = AtlasFileState::Stopped;
            return reading;
        }
        const std::size_t first = entries.size();
        entries.resize(std::min<std::size_t>(h.entries, first + PieceEntries));
        const std::size_t bytes = (entries.size() - first) * sizeof(AtlasEntry);
        if (!readFully(file.get(), entries.data() + first, bytes))
            return reading;
        sum.add(entries.data() + first, bytes);
    }
    std::vector<unsigned char> index(h.indexBytes);
    if (!readFully(file.get(), index.data(), index.size()))
        return reading;
    sum.add(index.data(), index.size());
    if (sum.value() != h.checksum)
        return reading;
    reading.atlas = Atlas::withSavedIndex(std::move(entries), index);
    if (reading.atlas)
        reading.state = AtlasFileState::Ready;
    return reading;
}

std::string writeAtlasFile(const std::string& path, const Atlas& atlas, std::size_t wanted)
{
    const std::vector<AtlasEntry>& entries = atlas.entries();
    const std::vector<unsigned char> index = atlas.savedIndex();
    Header h = headerFor(entries.size(), wanted);
    h.indexBytes = index.size();
    Checksum sum;
    sum.add(entries.data(), entries.size() * sizeof(AtlasEntry));
    sum.add(index.data(), index.size());
    h.checksum = sum.value();
    const std::string temporary = path + ".part" + std::to_string(::getpid());
    std::string error;
    {
        File file(std::fopen(temporary.c_str(), "wb"));
        if (!file)
            return std::strerror(errno);
        if (std::fwrite(&h, sizeof h, 1, file.get()) != 1
            || std::fwrite(entries.data(), sizeof(AtlasEntry), entries.size(), file.get()) != entries.size()
            || std::fwrite(index.data(), 1, index.size(), file.get()) != index.size()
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

// A file that is missing, stale or damaged is built again, never trusted. A cache that cannot be
// written is found out before a build of two minutes, not after it, and leaves no atlas: a build
// every run would cost more than the random starts it saves.
AtlasOpening openAtlas(const AtlasOpenSettings& settings)
{
    AtlasOpening opening;
    const std::size_t wanted = settings.wanted;
    opening.path = atlasPath(wanted);
    if (!opening.path.empty() && !settings.rebuild) {
        AtlasReading reading = readAtlasFile(opening.path, wanted, settings.stop);
        if (reading.state == AtlasFileState::Ready) {
            opening.atlas = std::move(reading.atlas);
            return opening;
        }
    }
    const auto stopped = [&] { return settings.stop && settings.stop->load(std::memory_order_acquire); };
    // A program that ends while the file is read goes without waiting for a build.
    if (stopped())
        return opening;
    const std::string directory = atlasDirectory();
    if (directory.empty()) {
        opening.problem = "no cache directory (neither XDG_CACHE_HOME nor HOME is set)";
        return opening;
    }
    if (!makeAtlasDirectory(directory)) {
        opening.problem = "cannot make the cache directory " + directory;
        return opening;
    }
    if (::access(directory.c_str(), W_OK) != 0) {
        opening.problem = "cannot write to the cache directory " + directory;
        return opening;
    }
    if (settings.building)
        settings.building(opening.path);
    AtlasBuildSettings build;
    build.entries = wanted;
    build.threads = settings.threads;
    build.progress = settings.progress;
    build.stop = settings.stop;
    std::vector<AtlasEntry> entries = buildAtlasEntries(build);
    if (entries.empty()) {
        if (!stopped())
            opening.problem = "the atlas could not be built";
        return opening;
    }
    opening.atlas = std::make_unique<Atlas>(std::move(entries));
    opening.built = true;
    // Built but not kept (a full disk): the caller still has it for this run.
    if (const std::string error = writeAtlasFile(opening.path, *opening.atlas, wanted); !error.empty())
        opening.problem = "cannot write the atlas to " + opening.path + " (" + error + ")";
    return opening;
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
