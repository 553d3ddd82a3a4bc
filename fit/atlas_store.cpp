// The atlas store's thread: the cache's file read and trusted, or the atlas built, written whole
// and kept; see atlas_store.h.
#include "fit/atlas_store.h"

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

// openAtlas holds the rule (where the file lives, when it is built again, what an unusable cache
// says); the store only reports its phases. A program ending mid-read or mid-build does not wait
// for the rest: both look at the stop flag within a few tens of milliseconds.
void AtlasStore::open()
{
    AtlasOpenSettings settings;
    settings.wanted = status().wanted;
    settings.threads = defaultThreads();
    settings.stop = &stop_;
    settings.building = [this](const std::string&) {
        std::lock_guard lock(mutex_);
        status_.phase = Phase::Building;
    };
    settings.progress = [this](std::size_t kept, std::size_t) {
        std::lock_guard lock(mutex_);
        status_.kept = kept;
    };
    AtlasOpening opening = openAtlas(settings);
    if (!opening.atlas) {
        settle(Phase::Unavailable, std::move(opening.problem));
        return;
    }
    atlas_ = std::move(opening.atlas);
    ready_.store(atlas_.get(), std::memory_order_release);
    settle(Phase::Ready, std::move(opening.problem));
}

}  // namespace fit
