#include "address_resolver.h"

#include "exchange_limits.h"
#include "system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <system_error>
#include <thread>

namespace brevanelib {

namespace {

constexpr char kLocalHost[] = "127.0.0.1";

struct AddrinfoDeleter {
    void operator()(addrinfo *list) const { ::freeaddrinfo(list); }
};
using AddrinfoList = std::unique_ptr<addrinfo, AddrinfoDeleter>;

// One lookup, shared by the caller and the helper thread; whichever lets go
// last frees it, so an abandoned lookup cleans up after itself.
struct Lookup {
    std::string host;
    std::string port;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    int systemError = 0; // errno of the helper thread, for EAI_SYSTEM
    AddrinfoList result;
};

int lookUp(const std::string &host, const std::string &port, int flags, AddrinfoList &result) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo *list = nullptr;
    const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    result.reset(status == 0 ? list : nullptr);
    return status;
}

bool isAllDigits(const std::string &text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, with a value from 0 to 65535 (leading zeros allowed).
bool isDecimalPort(const std::string &port) {
    if (port.empty() || !isAllDigits(port)) {
        return false;
    }
    unsigned long value = 0;
    for (const char digit : port) {
        value = value * 10 + static_cast<unsigned long>(digit - '0');
        if (value > 65535) {
            return false;
        }
    }
    return true;
}

std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

std::string describeLookupFailure(int status, int systemError) {
    if (status == EAI_SYSTEM) {
        return systemErrorText(systemError);
    }
    return lowerInitial(::gai_strerror(status));
}

struct LookupOutcome {
    int status = 0;
    int systemError = 0;
};

// Runs the lookup on a helper thread and waits for it until `deadline`.
// Gives nothing when the thread cannot start or the lookup is not done in
// time; `problem` then says so.
std::optional<LookupOutcome> lookUpWithDeadline(const std::string &host, const std::string &port,
                                                std::chrono::steady_clock::time_point deadline,
                                                AddrinfoList &result, std::string &problem) {
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->port = port;
    try {
        std::thread([lookup] {
            AddrinfoList list;
            const int status = lookUp(lookup->host, lookup->port, 0, list);
            const int systemError = errno;
            const std::lock_guard lock(lookup->mutex);
            lookup->status = status;
            lookup->systemError = systemError;
            lookup->result = std::move(list);
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error &error) {
        problem =
            "cannot start looking up " + quoted(host) + ": " + lowerInitial(error.code().message());
        return std::nullopt;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline, [&lookup] { return lookup->done; })) {
        problem =
            "looking up " + quoted(host) + " took longer than " + describeLimit(kSocketSetupLimit);
        return std::nullopt;
    }
    result = std::move(lookup->result);
    return LookupOutcome{lookup->status, lookup->systemError};
}

} // namespace

std::optional<SocketAddress> resolveDatagramAddress(const std::string &hostText,
                                                    const std::string &port,
                                                    std::chrono::steady_clock::time_point deadline,
                                                    std::string &problem) {
    const std::string host = hostText.empty() ? kLocalHost : hostText;
    if (isAllDigits(port) && !isDecimalPort(port)) {
        problem = "port " + quoted(port) + " is out of range";
        return std::nullopt;
    }

    AddrinfoList list;
    LookupOutcome outcome{EAI_NONAME, 0};
    if (isDecimalPort(port)) {
        // A numeric host needs no lookup and cannot block.
        outcome.status = lookUp(host, port, AI_NUMERICHOST | AI_NUMERICSERV, list);
        outcome.systemError = errno;
    }
    if (outcome.status == EAI_NONAME) {
        const auto named = lookUpWithDeadline(host, port, deadline, list, problem);
        if (!named) {
            return std::nullopt;
        }
        outcome = *named;
    }
    if (outcome.status != 0) {
        problem = "cannot look up " + quoted(host) + " port " + quoted(port) + ": " +
                  describeLookupFailure(outcome.status, outcome.systemError);
        return std::nullopt;
    }

    const addrinfo *chosen = nullptr;
    for (const addrinfo *entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            chosen = entry;
            break;
        }
        if (entry->ai_family == AF_INET6 && chosen == nullptr) {
            chosen = entry;
        }
    }
    if (chosen == nullptr || chosen->ai_addrlen > sizeof(sockaddr_storage)) {
        problem = quoted(host) + " has no IPv4 or IPv6 address";
        return std::nullopt;
    }
    SocketAddress address;
    std::memcpy(&address.storage, chosen->ai_addr, chosen->ai_addrlen);
    address.length = chosen->ai_addrlen;
    return address;
}

} // namespace brevanelib
