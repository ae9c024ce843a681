/*
 * Shares one lookup per host and port among concurrent callers. join finds or starts a flight,
 * whose detached thread runs lookUp, removes the flight from the table and publishes the result
 * under the shared mutex. Each Pending waits on the flight's condition variable until a deadline.
 * Helper threads and Pendings hold Shared by shared_ptr, so it stays alive after NameLookups is
 * gone.
 */
#include "name_lookups.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace brevanelib {

struct NameLookups::Flight {
    std::condition_variable ended;
    bool done = false;
    LookupResult result;
};

struct NameLookups::Shared {
    LookUp lookUp;
    // Guards the table and every flight's `done` and `result`.
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Flight>> inFlight;
};

NameLookups::NameLookups(LookUp lookUp) : shared_(std::make_shared<Shared>()) {
    shared_->lookUp = std::move(lookUp);
}

NameLookups::Pending NameLookups::join(const std::string &host, const std::string &port) {
    auto key = std::make_pair(host, port);
    // Lookup and insertion sit under one lock, so two callers with the same key cannot start two
    // threads.
    const std::lock_guard lock(shared_->mutex);
    if (const auto found = shared_->inFlight.find(key); found != shared_->inFlight.end()) {
        return Pending(shared_, found->second);
    }
    auto flight = std::make_shared<Flight>();
    // The new thread cannot take the lock before the flight is in the table.
    std::thread([shared = shared_, flight, key] {
        LookupResult result;
        try {
            result = shared->lookUp(key.first, key.second);
        } catch (...) {
            // Nothing may leave the thread; only a failed allocation throws.
            result = LookupResult{EAI_MEMORY, 0, nullptr};
        }
        const std::lock_guard lock(shared->mutex);
        // The flight is erased before done is set, so a join after this point starts a fresh
        // lookup instead of reusing this ended one.
        shared->inFlight.erase(key);
        flight->result = std::move(result);
        flight->done = true;
        flight->ended.notify_all();
    }).detach();
    // If the thread constructor throws, this line is never reached and the table gains no entry.
    shared_->inFlight.emplace(std::move(key), flight);
    return Pending(shared_, std::move(flight));
}

std::optional<LookupResult>
NameLookups::Pending::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(shared_->mutex);
    // The predicate also covers a flight that ended before this wait began, and spurious wakeups.
    // The result is copied out, and its addresses pointer stays shared with the other waiters.
    if (!flight_->ended.wait_until(lock, deadline, [this] { return flight_->done; })) {
        return std::nullopt;
    }
    return flight_->result;
}

} // namespace brevanelib
