/*
 * Sends one UDP request and waits for a reply that the caller's judge accepts. Exchange::run
 * splits and resolves the address within kSocketSetupLimit. It then opens a non-blocking datagram
 * socket connected to the server and runs send and receive under a single deadline. waitFor turns
 * each EAGAIN into a bounded ppoll. Failures are worded by failed(), which prefixes the address.
 */
#include "udp_exchange.h"

#include "address_resolver.h"
#include "exchange_limits.h"
#include "host_port.h"
#include "system_error_text.h"
#include "unique_fd.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/socket.h>

namespace brevanelib {

namespace {

using Clock = std::chrono::steady_clock;

// On Failed, errno still holds ppoll's error for the caller to describe.
enum class WaitResult { Ready, TimedOut, Failed };

// Waits until `fd` is ready for `events` or `deadline` passes.
WaitResult waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on each pass, so a wait interrupted by a signal resumes with
        // only the remaining time. For example, 1.5 s left becomes the timeout {1, 500000000}.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return WaitResult::TimedOut;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000),
                               static_cast<long>(nanoseconds % 1'000'000'000)};
        pollfd entry{fd, events, 0};
        // A return of 0 means the timeout elapsed; the loop then sees the deadline has passed and
        // returns TimedOut.
        const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
        if (ready > 0) {
            return WaitResult::Ready; // errors are reported by the call that follows
        }
        if (ready < 0 && errno != EINTR) {
            return WaitResult::Failed;
        }
    }
}

class Exchange {
public:
    explicit Exchange(std::string_view address) : address_(address) {}

    common::Result<void> run(std::span<const std::uint8_t> request, const JudgeReply &judge) {
        const auto setupDeadline = Clock::now() + kSocketSetupLimit;
        // This failure is returned as is, without the prefix that failed() adds.
        const common::Result<HostPort> hostPort = splitHostPort(address_);
        if (!hostPort) {
            return hostPort.failure();
        }
        const common::Result<SocketAddress> server =
            resolveDatagramAddress(hostPort->host, hostPort->port, setupDeadline);
        if (!server) {
            return failed(server.failure().description);
        }
        const common::UniqueFd socket(
            ::socket(server->family(), SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket) {
            return failed("cannot open a UDP socket: " + systemErrorText(errno));
        }
        // Connecting a datagram socket fixes its peer, so send needs no address and the kernel
        // delivers datagrams from that peer only.
        if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&server->storage),
                      server->length) != 0) {
            return failed(systemErrorText(errno));
        }

        // This deadline is taken after setup, so time spent resolving does not shorten the
        // exchange.
        const auto deadline = Clock::now() + kExchangeLimit;
        if (common::Result<void> sent = send(socket.get(), request, deadline); !sent) {
            return sent;
        }
        return receive(socket.get(), deadline, judge);
    }

private:
    common::Failure failed(const std::string &why) const {
        return {"status query to " + address_ + " failed: " + why};
    }

    common::Result<void> send(int fd, std::span<const std::uint8_t> request,
                              Clock::time_point deadline) const {
        for (;;) {
            // A datagram is sent whole or not at all, so any non-negative result means the full
            // request went out.
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) >= 0) {
                return {};
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return failed(systemErrorText(errno));
            }
            switch (waitFor(fd, POLLOUT, deadline)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return failed("could not send within " + describeLimit(kExchangeLimit));
            case WaitResult::Failed:
                return failed(systemErrorText(errno));
            }
        }
    }

    common::Result<void> receive(int fd, Clock::time_point deadline,
                                 const JudgeReply &judge) const {
        // The buffer is left uninitialized; only the `size` bytes that recv filled are passed to
        // judge.
        std::array<std::uint8_t, kReplyBufferBytes> buffer;
        for (;;) {
            switch (waitFor(fd, POLLIN, deadline)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return common::Failure{"no reply from " + address_ + " within " +
                                       describeLimit(kExchangeLimit)};
            case WaitResult::Failed:
                return failed(systemErrorText(errno));
            }
            // A datagram longer than the buffer is truncated here. A recv that finds nothing after
            // Ready returns EAGAIN and goes back to waiting.
            const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (size < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                    continue;
                }
                return failed(systemErrorText(errno));
            }
            const common::Result<ReplyVerdict> verdict =
                judge({buffer.data(), static_cast<std::size_t>(size)});
            // The judge's description is appended after the address, so it is worded to follow it.
            if (!verdict) {
                return common::Failure{"reply from " + address_ + " " +
                                       verdict.failure().description};
            }
            if (*verdict == ReplyVerdict::Accepted) {
                return {};
            }
            // A reply to another query: wait on, until the same deadline.
        }
    }

    // The address text as given by the caller, used both to resolve the server and to word every
    // failure.
    std::string address_;
};

} // namespace

common::Result<void> exchangeDatagram(std::string_view address,
                                      std::span<const std::uint8_t> request,
                                      const JudgeReply &judge) {
    return Exchange(address).run(request, judge);
}

} // namespace brevanelib
