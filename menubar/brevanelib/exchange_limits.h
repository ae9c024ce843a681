// Time limits of the status query's exchange with the daemon.
#pragma once

#include <chrono>
#include <string>

namespace brevanelib {

// Setting up the socket, the lookup of a host name included.
inline constexpr std::chrono::seconds kSocketSetupLimit{2};

// Sending the query and receiving the reply, both counted from one moment
// taken just before sending.
inline constexpr std::chrono::seconds kExchangeLimit{2};

// "2 seconds", for failure texts.
inline std::string describeLimit(std::chrono::seconds limit) {
    return std::to_string(limit.count()) + (limit.count() == 1 ? " second" : " seconds");
}

} // namespace brevanelib
