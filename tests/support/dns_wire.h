// DNS messages written byte by byte, so that tests can send replies that no
// DNS library would write: cut, padded, signed or with another identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Response flags: a response with recursion desired and available, code 0.
inline constexpr std::uint16_t kReplyFlags = 0x8180;

// The identifier of the message `query` (0 when it is shorter than two bytes).
std::uint16_t messageId(std::string_view query);

struct DnsReply {
    std::uint16_t id = 0;
    std::uint16_t flags = kReplyFlags; // the response code is the low four bits
    std::string question;              // the question section in wire form, or empty
    std::vector<std::string> answers;  // resource records in wire form
    std::vector<std::string> authorities;
    std::vector<std::string> additionals;

    // A reply to `query` with its identifier and its question section copied.
    static DnsReply to(std::string_view query);

    std::string wire() const;
};

// A TXT record (owner: the root) holding `strings`, each at most 255 bytes.
std::string txtRecord(const std::vector<std::string> &strings);

// An A record (owner: the root) for 192.0.2.1.
std::string aRecord();

// A record of `type` (owner: the root, class IN) whose data length is that of
// `data`, whatever the type holds: an A record with six bytes, say.
std::string recordWithData(std::uint16_t type, std::string_view data);

// A reply as a daemon sent it, with the identifier 0x129D: an address
// record whose data length says 6 bytes, then the daemon's TXT record.
std::string misframedReplyAsSent();

// A TSIG record (owner "key.", algorithm hmac-sha256) with a 32-byte MAC.
std::string tsigRecord(std::uint16_t originalId);

// `record` (as built above) with its owner name replaced by `owner`, a name in
// wire form that may end in a compression pointer such as "\xC0\x0C".
std::string ownedBy(std::string_view owner, std::string_view record);

// The question "status.trayicon." TXT IN in wire form.
std::string statusQuestion();

} // namespace testsupport
