// Turning a host and port into a socket address within a time limit.
#pragma once

#include "result.h"

#include <chrono>
#include <string>
#include <sys/socket.h>

namespace brevanelib {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
};

// The UDP address of `host` and `port` (a number up to 65535 or a service
// name); an empty host is the local system. A numeric host is converted at
// once; a name is looked up on a helper thread. A lookup still running at
// `deadline` is left to finish on its own, and a call for the same host and
// port meanwhile waits for it instead of starting another. When a name has
// both, an IPv4 address is preferred.
common::Result<SocketAddress>
resolveDatagramAddress(const std::string &host, const std::string &port,
                       std::chrono::steady_clock::time_point deadline);

} // namespace brevanelib
