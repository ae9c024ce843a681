// One request datagram to a server and the wait for its reply.
#pragma once

#include "dns_message.h"
#include "result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace brevanelib {

// Each received datagram is read into a buffer of this size; the rest of a
// longer one is lost.
inline constexpr std::size_t kReplyBufferBytes = 512;

// Judges one received datagram; a failure fails the exchange.
using JudgeReply =
    std::function<common::Result<ReplyVerdict>(std::span<const std::uint8_t> datagram)>;

// Sends `request` once over UDP to `address` ("host:port", "[v6]:port") from
// a socket connected to it, so only that address can answer, and receives
// until `judge` accepts a datagram. Setting up the socket may take
// kSocketSetupLimit; sending and receiving share one deadline kExchangeLimit
// after the moment just before sending. A failure's description names the
// address and is never empty.
common::Result<void> exchangeDatagram(std::string_view address,
                                      std::span<const std::uint8_t> request,
                                      const JudgeReply &judge);

} // namespace brevanelib
