// One request datagram to a server and the wait for its reply.
#pragma once

#include "dns_message.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brevanelib {

// Each received datagram is read into a buffer of this size; the rest of a
// longer one is lost.
inline constexpr std::size_t kReplyBufferBytes = 512;

// Judges one received datagram; sets `problem` when it fails the exchange.
using JudgeReply =
    std::function<ReplyVerdict(std::span<const std::uint8_t> datagram, std::string &problem)>;

// Sends `request` once over UDP to `address` ("host:port", "[v6]:port") from
// a socket connected to it, so only that address can answer, and receives
// until `judge` accepts a datagram. Setting up the socket may take
// kSocketSetupLimit; sending and receiving share one deadline kExchangeLimit
// after the moment just before sending. Gives nothing on success, else the
// failure's description, which names the address and is never empty.
std::optional<std::string> exchangeDatagram(std::string_view address,
                                            std::span<const std::uint8_t> request,
                                            const JudgeReply &judge);

} // namespace brevanelib
