// Splitting a server address "host:port" or "[v6]:port".
#pragma once

#include "result.h"

#include <string>
#include <string_view>

namespace brevanelib {

struct HostPort {
    std::string host; // without square brackets; empty means the local system
    std::string port; // never empty
};

// Splits `address` at its last colon. A host with a colon must stand in
// square brackets. An address without a port, or with an empty one, fails.
common::Result<HostPort> splitHostPort(std::string_view address);

} // namespace brevanelib
