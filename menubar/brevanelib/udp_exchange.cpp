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
#include <sys/socket.h>

namespace brevanelib {

namespace {

using Clock = std::chrono::steady_clock;

enum class WaitResult { Ready, TimedOut, Failed };

// Waits until `fd` is ready for `events` or `deadline` passes.
WaitResult waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return WaitResult::TimedOut;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000),
                               static_cast<long>(nanoseconds % 1'000'000'000)};
        pollfd entry{fd, events, 0};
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

    std::optional<std::string> run(std::span<const std::uint8_t> request, const JudgeReply &judge) {
        const auto setupDeadline = Clock::now() + kSocketSetupLimit;
        std::string problem;
        const auto hostPort = splitHostPort(address_, problem);
        if (!hostPort) {
            return problem;
        }
        const auto server =
            resolveDatagramAddress(hostPort->host, hostPort->port, setupDeadline, problem);
        if (!server) {
            return failed(problem);
        }
        const common::UniqueFd socket(
            ::socket(server->family(), SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket) {
            return failed("cannot open a UDP socket: " + systemErrorText(errno));
        }
        if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&server->storage),
                      server->length) != 0) {
            return failed(systemErrorText(errno));
        }

        const auto deadline = Clock::now() + kExchangeLimit;
        if (auto sendProblem = send(socket.get(), request, deadline)) {
            return sendProblem;
        }
        return receive(socket.get(), deadline, judge);
    }

private:
    std::string failed(const std::string &why) const {
        return "status query to " + address_ + " failed: " + why;
    }

    std::optional<std::string> send(int fd, std::span<const std::uint8_t> request,
                                    Clock::time_point deadline) const {
        for (;;) {
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) >= 0) {
                return std::nullopt;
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

    std::optional<std::string> receive(int fd, Clock::time_point deadline,
                                       const JudgeReply &judge) const {
        std::array<std::uint8_t, kReplyBufferBytes> buffer;
        for (;;) {
            switch (waitFor(fd, POLLIN, deadline)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return "no reply from " + address_ + " within " + describeLimit(kExchangeLimit);
            case WaitResult::Failed:
                return failed(systemErrorText(errno));
            }
            const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (size < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                    continue;
                }
                return failed(systemErrorText(errno));
            }
            std::string problem;
            switch (judge({buffer.data(), static_cast<std::size_t>(size)}, problem)) {
            case ReplyVerdict::Accepted:
                return std::nullopt;
            case ReplyVerdict::OtherIdentifier:
                continue;
            case ReplyVerdict::Failed:
                return "reply from " + address_ + " " + problem;
            }
        }
    }

    std::string address_;
};

} // namespace

std::optional<std::string> exchangeDatagram(std::string_view address,
                                            std::span<const std::uint8_t> request,
                                            const JudgeReply &judge) {
    return Exchange(address).run(request, judge);
}

} // namespace brevanelib
