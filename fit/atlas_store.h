// The atlas a long-running program keeps: read from the cache, or built and written there, on a
// thread of its own the first time it is asked for, then kept until the store ends. Whoever waits
// for it reads its status now and then; nothing of it ever blocks the asking thread.
#pragma once

#include "fit/atlas.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fit {

class AtlasStore {
public:
    enum class Phase { NotAsked, Reading, Building, Ready, Unavailable };
    struct Status {
        Phase phase = Phase::NotAsked;
        std::size_t kept = 0;    // while Building: the entries kept so far
        std::size_t wanted = 0;  // the entries the atlas holds once built
        // Unavailable: why there is none; Ready: why it is not kept in the cache, if it is not.
        std::string note;
    };

    AtlasStore() = default;
    // Stops a read or a build under way and waits for it (a few milliseconds).
    ~AtlasStore();
    AtlasStore(const AtlasStore&) = delete;
    AtlasStore& operator=(const AtlasStore&) = delete;

    // The first call starts reading or building the atlas on the store's thread, where the
    // environment says at that moment (atlasPath, atlasEntriesWanted); later calls do nothing.
    void request();
    Status status() const;
    // Null until the phase is Ready; the same atlas from then on, for the store's life.
    const Atlas* atlas() const { return ready_.load(std::memory_order_acquire); }
    // The note of an atlas that is missing or unkept, the first time it is asked for once the
    // store has settled; empty ever after, so that it is told once.
    std::string noteOnce();

private:
    void open();
    void settle(Phase phase, std::string note);

    mutable std::mutex mutex_;
    Status status_;
    bool noteTold_ = false;
    std::atomic<bool> stop_{false};
    std::unique_ptr<Atlas> atlas_;
    std::atomic<const Atlas*> ready_{nullptr};
    std::thread worker_;  // last: it ends before the members it uses go
};

}  // namespace fit
