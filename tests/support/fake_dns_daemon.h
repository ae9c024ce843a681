// A stand-in for the roaming client's DNS listener: a real UDP socket on a
// loopback address, served by a thread, answering each query through a
// function of the query's bytes. Like the daemon, it expects the status
// question alone, and keeps a note of every query that asked anything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class FakeDnsDaemon {
public:
    // The datagrams to send back for one query, in order; none is allowed.
    using Responder = std::function<std::vector<std::string>(std::string_view query)>;

    // Binds `host` (a numeric IPv4 or IPv6 address) and `port` (0: any free
    // one) and starts serving. Throws std::system_error when the socket cannot
    // be bound.
    explicit FakeDnsDaemon(Responder responder, const std::string &host = "127.0.0.1",
                           std::uint16_t port = 0);
    ~FakeDnsDaemon();
    FakeDnsDaemon(const FakeDnsDaemon &) = delete;
    FakeDnsDaemon &operator=(const FakeDnsDaemon &) = delete;

    std::uint16_t port() const { return port_; }

    // "host:port", with an IPv6 host in square brackets.
    std::string address() const;

    // Every query received so far, in order.
    std::vector<std::string> queries() const;

    // What was wrong with each query that did not ask the status question,
    // in order (see statusQuestionMismatch). Taking them clears the list: a
    // test that sends such a query on purpose takes what it caused.
    std::vector<std::string> takeMismatches();

private:
    void serve();

    Responder responder_;
    std::string host_;
    std::uint16_t port_ = 0;
    int socket_ = -1;
    int stopEvent_ = -1;
    mutable std::mutex mutex_;
    std::vector<std::string> queries_;
    std::vector<std::string> mismatches_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
std::uint16_t unusedUdpPort();

} // namespace testsupport
