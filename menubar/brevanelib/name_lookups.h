// Host-name lookups shared by every caller in the process. A lookup cannot be
// cancelled, so one that hangs keeps its helper thread; sharing it means a
// resolver that never answers costs one thread per host and port, not one
// per status poll.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <netdb.h>
#include <optional>
#include <string>

namespace brevanelib {

struct LookupResult {
    int status = 0;                            // getaddrinfo's result
    int systemError = 0;                       // errno of the lookup, for EAI_SYSTEM
    std::shared_ptr<const addrinfo> addresses; // when status is 0
};

class NameLookups {
    struct Flight;
    struct Shared;

public:
    using LookUp = std::function<LookupResult(const std::string &host, const std::string &port)>;

    explicit NameLookups(LookUp lookUp);

    // One lookup in flight, as one of the callers waiting for it sees it.
    class Pending {
    public:
        // The lookup's result, or nothing when it has not ended by `deadline`.
        std::optional<LookupResult> waitUntil(std::chrono::steady_clock::time_point deadline) const;

    private:
        friend class NameLookups;
        Pending(std::shared_ptr<Shared> shared, std::shared_ptr<Flight> flight)
            : shared_(std::move(shared)), flight_(std::move(flight)) {}

        std::shared_ptr<Shared> shared_;
        std::shared_ptr<Flight> flight_;
    };

    // The lookup of `host` and `port` in flight, or a new one on a helper
    // thread when there is none. Once a lookup has ended, nothing of it is
    // kept: the next call starts another. Throws std::system_error when the
    // helper thread cannot start.
    Pending join(const std::string &host, const std::string &port);

private:
    // Outlives this object while helper threads still run.
    std::shared_ptr<Shared> shared_;
};

} // namespace brevanelib
