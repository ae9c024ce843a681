/*
 * Resolves a host and port into one datagram socket address before a deadline. A decimal port is
 * first tried with a numeric-only lookup, which cannot block. Only when that reports no such name,
 * or when the port is not decimal, does the query go to a process-wide NameLookups, which joins a
 * lookup already running for the same host and port and waits until the deadline. From the results
 * the first IPv4 address wins, else the first IPv6 one, and its bytes are copied into a
 * SocketAddress.
 */
#include "address_resolver.h"

#include "exchange_limits.h"
#include "name_lookups.h"
#include "system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <system_error>
#include <utility>

namespace brevanelib {

namespace {

// Host used when the caller gives an empty one.
constexpr char kLocalHost[] = "127.0.0.1";

LookupResult lookUp(const std::string &host, const std::string &port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo *list = nullptr;
    const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    // errno is read right away, so that an EAI_SYSTEM status can later be described by the error
    // that caused it.
    const int systemError = errno;
    if (status != 0) {
        return {status, systemError, nullptr};
    }
    // The list is released with freeaddrinfo when the last copy of the shared pointer goes away.
    return {status, systemError, std::shared_ptr<const addrinfo>(list, ::freeaddrinfo)};
}

// Every status query of the process shares these, so that a lookup that
// hangs is waited for again rather than started again.
NameLookups &systemNameLookups() {
    // Built once, on first use; its lookups pass no flags, so host and service names are allowed
    // and may block.
    static NameLookups lookups(
        [](const std::string &host, const std::string &port) { return lookUp(host, port, 0); });
    return lookups;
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
        // The limit is checked after each digit, so a long string stops early instead of
        // overflowing. Example: "65536" reaches 65536 at its last digit and fails; "0080" gives 80
        // and passes.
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
    // EAI_SYSTEM means the cause lies in the errno captured with the result, not in the lookup
    // status.
    if (status == EAI_SYSTEM) {
        return systemErrorText(systemError);
    }
    return lowerInitial(::gai_strerror(status));
}

// Waits for the lookup of `host` and `port` until `deadline`, joining the one
// in flight. Fails when no helper thread can start or the lookup has not
// ended in time.
common::Result<LookupResult> lookUpWithDeadline(const std::string &host, const std::string &port,
                                                std::chrono::steady_clock::time_point deadline) {
    try {
        // A result that arrives by the deadline is moved out; an empty wait falls through to the
        // timeout failure below.
        if (auto result = systemNameLookups().join(host, port).waitUntil(deadline)) {
            return std::move(*result);
        }
    } catch (const std::system_error &error) {
        return common::Failure{"cannot start looking up " + quoted(host) + ": " +
                               lowerInitial(error.code().message())};
    }
    // The text names kSocketSetupLimit, not the deadline passed in.
    return common::Failure{"looking up " + quoted(host) + " took longer than " +
                           describeLimit(kSocketSetupLimit)};
}

} // namespace

common::Result<SocketAddress>
resolveDatagramAddress(const std::string &hostText, const std::string &port,
                       std::chrono::steady_clock::time_point deadline) {
    const std::string host = hostText.empty() ? kLocalHost : hostText;
    // A port made only of digits but above 65535 fails here without any lookup; a port holding any
    // other character is left to getaddrinfo as a service name.
    if (isAllDigits(port) && !isDecimalPort(port)) {
        return common::Failure{"port " + quoted(port) + " is out of range"};
    }

    // Starting from EAI_NONAME sends a port that is not decimal straight to the deadline lookup.
    LookupResult outcome{EAI_NONAME, 0, nullptr};
    if (isDecimalPort(port)) {
        // A numeric host needs no lookup and cannot block.
        outcome = lookUp(host, port, AI_NUMERICHOST | AI_NUMERICSERV);
    }
    if (outcome.status == EAI_NONAME) {
        common::Result<LookupResult> named = lookUpWithDeadline(host, port, deadline);
        if (!named) {
            return named.failure();
        }
        outcome = std::move(*named);
    }
    if (outcome.status != 0) {
        return common::Failure{"cannot look up " + quoted(host) + " port " + quoted(port) + ": " +
                               describeLookupFailure(outcome.status, outcome.systemError)};
    }

    const addrinfo *chosen = nullptr;
    for (const addrinfo *entry = outcome.addresses.get(); entry != nullptr;
         entry = entry->ai_next) {
        // The first IPv4 entry ends the search; an IPv6 entry is kept only until then, and only if
        // it came first.
        if (entry->ai_family == AF_INET) {
            chosen = entry;
            break;
        }
        if (entry->ai_family == AF_INET6 && chosen == nullptr) {
            chosen = entry;
        }
    }
    // The length check keeps the memcpy below inside sockaddr_storage.
    if (chosen == nullptr || chosen->ai_addrlen > sizeof(sockaddr_storage)) {
        return common::Failure{quoted(host) + " has no IPv4 or IPv6 address"};
    }
    SocketAddress address;
    std::memcpy(&address.storage, chosen->ai_addr, chosen->ai_addrlen);
    address.length = chosen->ai_addrlen;
    return address;
}

} // namespace brevanelib
