// The atlas: a million Stephenson III linkages whose cranks turn fully, each keyed by the shape
// descriptor of its coupler curve, so that a fit can start from linkages whose curves already have
// the target's shape. Built by the program from its own pose solver, kept in the user's cache
// (atlas_file.cpp), looked up through a k-d tree. Standard C++ only.
#pragma once

#include "fit/path_fit.h"
#include "fit/shape_descriptor.h"
#include "model/pose.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fit {

class AtlasIndex;

inline constexpr std::size_t DefaultAtlasEntries = 1000000;
// No entry's worst transmission angle is below this: a designer's requirement is rarely lower,
// and a linkage near a lock gives a poor start for one that is higher.
inline constexpr double AtlasMinTransmissionDeg = 15;
// No entry is larger than this many diagonals of its curve's box (the largest size a fit allows
// by default is 5).
inline constexpr double AtlasMaxSize = 12;
// Crank angles at which an entry's coupler curve is solved: enough for the first harmonics.
inline constexpr int AtlasSamples = 64;

// One linkage as stored: 160 bytes, floats (the entry only starts a polish).
struct AtlasEntry {
    DescriptorValues descriptor{};
    // The linkage with crank a = 1 and B on the x axis (By = 0), which takes the scale and the
    // rotation out of its dimensions: Bx, c, b, d, e, Gx, Gy, f, g, h, i.
    std::array<float, 11> lengths{};
    // What the descriptor took out of the curve (ShapeDescriptor's fields), for mapping the
    // entry onto a target.
    float centreX = 0, centreY = 0, rotation = 0, scale = 0, phase = 0;
    float transmissionDeg = 0;  // the worst over the turn, at joints 3 and 6
    float size = 0;             // the joints' box diagonal over the turn, in curve-box diagonals
    std::uint8_t branches = 0;  // bit k set: dyad k + 1 on branch +1
    std::uint8_t reserved[3]{};
};
static_assert(sizeof(AtlasEntry) == 160, "the file stores entries as they lie in memory");

DimensionSet entryDimensions(const AtlasEntry& entry);
StephensonBranches entryBranches(const AtlasEntry& entry);

struct AtlasBuildSettings {
    std::size_t entries = DefaultAtlasEntries;
    int threads = 1;
    // Called on the calling thread now and then with the entries kept so far.
    std::function<void(std::size_t kept, std::size_t wanted)> progress;
    const std::atomic<bool>* stop = nullptr;  // set from anywhere: the build gives back nothing
};

// The same entries bit for bit for a count, whatever the thread count: candidate k is drawn from
// its own counter-based generator, and candidates are kept in the order of their numbers. Empty
// when stopped.
std::vector<AtlasEntry> buildAtlasEntries(const AtlasBuildSettings& settings);

// An atlas linkage mapped onto target points: its dimensions and joint 1 in the points' units.
struct AtlasMatch {
    std::size_t entry = 0;
    double distance = 0;  // between the descriptors
    DimensionSet dimensions{};
    StephensonBranches branches{};
    double originX = 0, originY = 0;
    bool backwards = false;  // its coupler point runs the points' order backwards
    double transmissionDeg = 0;
    double size = 0;
};

class Atlas {
public:
    // Builds the lookup's index over the entries (one to two seconds for a million).
    explicit Atlas(std::vector<AtlasEntry> entries);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    std::size_t size() const { return entries_.size(); }
    const std::vector<AtlasEntry>& entries() const { return entries_; }

    // The nearest `count` entries to the points' shape, over both directions of travel and both
    // readings of the start, that keep the requirements' transmission angle and size, mapped onto
    // the points; closest first, each entry once. Empty for points with no shape.
    std::vector<AtlasMatch> nearest(const std::vector<TargetPoint>& points, const Requirements& requirements,
                                    int count) const;

    // The lookup's index as the atlas file keeps it beside the entries; empty for no entries.
    std::vector<unsigned char> savedIndex() const;
    // The atlas of these entries with the index restored from savedIndex's bytes, with no build;
    // null unless the bytes are a whole, well-formed index of exactly these entries.
    static std::unique_ptr<Atlas> withSavedIndex(std::vector<AtlasEntry> entries,
                                                 std::span<const unsigned char> index);

private:
    Atlas(std::vector<AtlasEntry> entries, std::unique_ptr<AtlasIndex> index);
    std::vector<AtlasEntry> entries_;
    std::unique_ptr<AtlasIndex> index_;
};

// ---- The atlas file (atlas_file.cpp) ----

// Bumped whenever what a build writes changes: an older file is stale and rebuilt. 2: the
// lookup's index is kept after the entries.
inline constexpr std::uint32_t AtlasVersion = 2;

// Stopped: the stop flag was set while the file was read; nothing of it is trusted.
enum class AtlasFileState { Ready, Missing, Stale, Corrupt, Stopped };

struct AtlasReading {
    AtlasFileState state = AtlasFileState::Missing;
    std::unique_ptr<Atlas> atlas;  // only when Ready
};

// Reads the whole file, a large piece at a time (checking `stop` between pieces), and trusts it
// only when its header names this version and `wanted` entries, its size is what the header
// says, its checksum matches everything after the header and its index is a well-formed one of
// its entries.
AtlasReading readAtlasFile(const std::string& path, std::size_t wanted,
                           const std::atomic<bool>* stop = nullptr);

// Writes the atlas's entries and index whole or not at all: into a temporary file beside `path`,
// renamed over it only once every byte is written and flushed, so a full disk or a stop leaves
// the old file as it was. Empty on success, else what went wrong.
std::string writeAtlasFile(const std::string& path, const Atlas& atlas, std::size_t wanted);

// The one way to an atlas, for the command line and for the dialog's store alike: the cache's
// file read and trusted, or, when it is missing, stale or damaged (or `rebuild` asks), built and
// written whole there.
struct AtlasOpenSettings {
    std::size_t wanted = DefaultAtlasEntries;
    bool rebuild = false;
    int threads = 1;
    // Called once the cache is known to be writable and a build is about to begin, with the path
    // it will be kept at (a build takes two minutes on two cores: whoever waits is told why first).
    std::function<void(const std::string& path)> building;
    std::function<void(std::size_t kept, std::size_t wanted)> progress;  // as the build's
    const std::atomic<bool>* stop = nullptr;  // set from anywhere: no atlas comes back
};

struct AtlasOpening {
    std::unique_ptr<Atlas> atlas;  // null when there is none
    std::string path;              // where it is kept (or would have been)
    bool built = false;            // built now, not read
    // With no atlas, why there is none (empty when stopped); with one that was built, why it
    // could not be kept (a full disk), else empty.
    std::string problem;
};

AtlasOpening openAtlas(const AtlasOpenSettings& settings);

// Where the platform keeps caches: $XDG_CACHE_HOME/quorvel, else $HOME/.cache/quorvel (an unset
// or relative XDG_CACHE_HOME is ignored, as the XDG rules say). Empty when neither is known.
std::string atlasDirectory();
// The atlas file in it, named by the entry count so that a small test atlas never replaces the
// full one. Empty when there is no directory.
std::string atlasPath(std::size_t wanted);
// The entry count asked for: QUORVEL_ATLAS_ENTRIES when it holds a whole number from 1000 to
// DefaultAtlasEntries, else DefaultAtlasEntries.
std::size_t atlasEntriesWanted();
// Creates the directory and its parents as needed; false when it cannot.
bool makeAtlasDirectory(const std::string& directory);

}  // namespace fit
