// The atlas store's thread: the cache's file read and trusted, or the atlas built, written whole
// and kept; see atlas_store.h.
#include "fit/atlas_store.h"

#include <unistd.h>

namespace fit {

AtlasStore::~AtlasStore()
{
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable())
        worker_.join();
}

void AtlasStore::request()
{
    std::lock_guard lock(mutex_);
    if (status_.phase != Phase::NotAsked)
        return;
    status_.phase = Phase::Reading;
    status_.wanted = atlasEntriesWanted();
    worker_ = std::thread([this] {
        // A build or read that fails here (memory runs out, say) leaves no atlas; it never ends
        // the program.
        try {
            open();
        } catch (...) {
            settle(Phase::Unavailable, "the atlas could not be opened");
        }
    });
}

AtlasStore::Status AtlasStore::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

std::string AtlasStore::noteOnce()
{
    std::lock_guard lock(mutex_);
    if (noteTold_ || (status_.phase != Phase::Ready && status_.phase != Phase::Unavailable)
        || status_.note.empty())
        return {};
    noteTold_ = true;
    return status_.note;
}

void AtlasStore::settle(Phase phase, std::string note)
{
    std::lock_guard lock(mutex_);
    status_.phase = phase;
    status_.note = std::move(note);
}

// A file that is missing, stale or corrupt is built again, never trusted; a cache that cannot be
// written leaves no atlas, since a build of half a minute every session would cost more than the
// random starts it saves.
void AtlasStore::open()
{
    const std::size_t wanted = status().wanted;
    const std::string path = atlasPath(wanted);
    if (!path.empty()) {
        AtlasReading reading = readAtlasFile(path, wanted);
        // A program ending while the file was read does not wait for the index of seconds more.
        if (stop_.load(std::memory_order_acquire)) {
            settle(Phase::Unavailable, "");
            return;
        }
        if (reading.state == AtlasFileState::Ready) {
            atlas_ = std::make_unique<Atlas>(std::move(reading.entries));
            ready_.store(atlas_.get(), std::memory_order_release);
            settle(Phase::Ready, {});
            return;
        }
    }
    const std::string directory = atlasDirectory();
    if (directory.empty()) {
        settle(Phase::Unavailable, "no cache folder: neither XDG_CACHE_HOME nor HOME is set");
        return;
    }
    // Asked before a build of half a minute, not after it.
    if (!makeAtlasDirectory(directory) || ::access(directory.c_str(), W_OK) != 0) {
        settle(Phase::Unavailable, "cannot write to the cache folder " + directory);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        status_.phase = Phase::Building;
    }
    AtlasBuildSettings settings;
    settings.entries = wanted;
    settings.threads = defaultThreads();
    settings.stop = &stop_;
    settings.progress = [this](std::size_t kept, std::size_t) {
        std::lock_guard lock(mutex_);
        status_.kept = kept;
    };
    std::vector<AtlasEntry> entries = buildAtlasEntries(settings);
    if (entries.empty()) {
        settle(Phase::Unavailable,
               stop_.load(std::memory_order_acquire) ? "" : "the atlas could not be built");
        return;
    }
    // Built but not kept (a full disk): this session still starts from it.
    std::string note;
    if (const std::string error = writeAtlasFile(path, entries, wanted); !error.empty())
        note = "cannot keep the atlas in " + path + " (" + error + ")";
    atlas_ = std::make_unique<Atlas>(std::move(entries));
    ready_.store(atlas_.get(), std::memory_order_release);
    settle(Phase::Ready, std::move(note));
}

}  // namespace fit
