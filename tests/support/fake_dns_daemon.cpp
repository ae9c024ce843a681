/*
 * Runs a UDP responder on its own thread. The constructor binds a socket, makes an eventfd and
 * starts the thread. serve waits on both descriptors with poll, records each datagram and its
 * question mismatch under the mutex, and sends whatever the responder returns back to the sender.
 * The destructor signals the eventfd so serve returns, joins the thread, and only then closes both
 * descriptors. queries and takeMismatches read the shared lists under the same mutex.
 */
#include "fake_dns_daemon.h"
#include "question_check.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace testsupport {

namespace {

[[noreturn]] void throwSystemError(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Fills `storage` for host:port; returns its length.
socklen_t makeAddress(const std::string &host, std::uint16_t port, sockaddr_storage &storage) {
    // Tries IPv4 parsing first, then IPv6. A name such as localhost matches neither and throws,
    // because no lookup is done.
    std::memset(&storage, 0, sizeof storage);
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return sizeof(sockaddr_in);
    }
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        return sizeof(sockaddr_in6);
    }
    throw std::invalid_argument("not a numeric address: " + host);
}

// boundPort is read back with getsockname, so requesting port 0 yields the port the kernel chose.
int boundSocket(const std::string &host, std::uint16_t port, std::uint16_t &boundPort) {
    sockaddr_storage address{};
    const socklen_t length = makeAddress(host, port, address);
    const int fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throwSystemError("socket");
    }
    socklen_t boundLength = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &boundLength) != 0) {
        // close may overwrite errno, so the bind or getsockname error is saved and restored for
        // the exception.
        const int error = errno;
        ::close(fd);
        errno = error;
        throwSystemError("bind " + host + ":" + std::to_string(port));
    }
    boundPort =
        ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&address)->sin_port
                                           : reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return fd;
}

} // namespace

FakeDnsDaemon::FakeDnsDaemon(Responder responder, const std::string &host, std::uint16_t port)
    : responder_(std::move(responder)), host_(host) {
    socket_ = boundSocket(host, port, port_);
    // The eventfd wakes serve's poll when the daemon stops. If it cannot be made, the socket is
    // closed here, because a constructor that throws never reaches the destructor.
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopEvent_ < 0) {
        ::close(socket_);
        throwSystemError("eventfd");
    }
    // The thread is started last, once socket_, stopEvent_ and port_ are set, because serve reads
    // them from the new thread.
    thread_ = std::thread([this] { serve(); });
}

FakeDnsDaemon::~FakeDnsDaemon() {
    const std::uint64_t one = 1;
    // Writing 1 makes stopEvent_ readable, which ends serve's loop. The join must come before the
    // closes, or serve could poll closed descriptors.
    [[maybe_unused]] const ssize_t written = ::write(stopEvent_, &one, sizeof one);
    thread_.join();
    ::close(stopEvent_);
    ::close(socket_);
}

std::string FakeDnsDaemon::address() const {
    // A colon can only come from an IPv6 literal, since makeAddress accepts numeric addresses
    // only.
    const bool v6 = host_.find(':') != std::string::npos;
    return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

std::vector<std::string> FakeDnsDaemon::queries() const {
    const std::lock_guard lock(mutex_);
    return queries_;
}

std::vector<std::string> FakeDnsDaemon::takeMismatches() {
    const std::lock_guard lock(mutex_);
    // Leaves the list empty, so later calls see only new mismatches.
    return std::exchange(mismatches_, {});
}

void FakeDnsDaemon::serve() {
    // 65536 bytes holds any UDP datagram, so recvfrom never truncates a query.
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd entries[2] = {{socket_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // A stop request takes priority over a pending query; queries still queued are left
        // unread.
        if (entries[1].revents != 0) {
            return;
        }
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t size = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr *>(&peer), &peerLength);
        if (size < 0) {
            continue; // e.g. an ICMP error for an earlier reply
        }
        const std::string query(buffer.data(), static_cast<std::size_t>(size));
        std::string mismatch = statusQuestionMismatch(query);
        {
            // Noted before any reply goes out, so a test that has its answer
            // also sees the note.
            const std::lock_guard lock(mutex_);
            queries_.push_back(query);
            if (!mismatch.empty()) {
                mismatches_.push_back(std::move(mismatch));
            }
        }
        // The responder runs outside the lock, so it may itself call queries or takeMismatches.
        // Results of sendto are not checked.
        for (const auto &reply : responder_(query)) {
            ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&peer),
                     peerLength);
        }
    }
}

// Binding port 0 lets the kernel pick a free port, which is read back and then released at once.
std::uint16_t unusedUdpPort() {
    std::uint16_t port = 0;
    const int fd = boundSocket("127.0.0.1", 0, port);
    ::close(fd);
    return port;
}

} // namespace testsupport
