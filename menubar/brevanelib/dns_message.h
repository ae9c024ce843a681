// The status query and the daemon's reply in DNS wire format.
#pragma once

#include "result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brevanelib {

// The size of a DNS message header; a shorter datagram is no reply.
inline constexpr std::size_t kDnsHeaderBytes = 12;

// A fresh message identifier from the system's secure random source; fails
// when the source does.
common::Result<std::uint16_t> drawMessageId();

// The status query with identifier `id`: one question "status.trayicon." TXT
// IN, only recursion desired set, no other records. 33 bytes.
std::vector<std::uint8_t> buildStatusQuery(std::uint16_t id);

// What a well-formed reply is to the query.
enum class ReplyVerdict {
    Accepted,        // the reply to our query
    OtherIdentifier, // a reply to another query: keep waiting
};

// The answer section of an accepted reply.
struct StatusAnswer {
    std::size_t recordCount = 0; // records of every type
    // The character-strings of each TXT record, in presentation form.
    std::vector<std::vector<std::string>> txtRecords;
};

struct ParsedReply {
    ReplyVerdict verdict;
    StatusAnswer answer; // when Accepted
};

// Judges one received datagram against the query with identifier `queryId`;
// a datagram that fails the exchange is a failure, worded to follow "reply
// from <address> ". Response code, truncation flag, response flag and
// question are not looked at. A reply whose records ldns reads otherwise
// than their data lengths lay them out does not parse. A reply whose last
// additional record is a transaction signature fails, since there is no key
// to check it with.
common::Result<ParsedReply> parseReply(std::span<const std::uint8_t> datagram,
                                       std::uint16_t queryId);

} // namespace brevanelib
