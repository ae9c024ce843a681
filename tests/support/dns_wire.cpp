/*
 * Builds DNS messages as raw byte strings. put16 and put32 append big-endian integers, record lays
 * out one resource record after its owner name, and DnsReply::wire joins a twelve-byte header with
 * the question and each record section in turn. Every record builder here uses the root as owner;
 * ownedBy swaps that owner for another wire-form name afterwards. misframedReplyAsSent instead
 * replays fixed bytes given as hex.
 */
#include "dns_wire.h"

#include <stdexcept>

namespace testsupport {

namespace {

// Big-endian, as every DNS field is: 0x129D appends the byte 0x12 and then 0x9D.
void put16(std::string &out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

void put32(std::string &out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// A resource record's wire layout is the owner name, then type, class and TTL, then a 16-bit data
// length followed by the data.
std::string record(std::string_view owner, std::uint16_t type, std::uint16_t klass,
                   std::uint32_t ttl, std::string_view rdata) {
    std::string out(owner);
    put16(out, type);
    put16(out, klass);
    put32(out, ttl);
    put16(out, static_cast<std::uint16_t>(rdata.size()));
    out.append(rdata);
    return out;
}

} // namespace

// The identifier is the first two header bytes, read big-endian. Each byte goes through uint8_t
// first, so a byte such as 0x9D cannot sign-extend into the high bits.
std::uint16_t messageId(std::string_view query) {
    if (query.size() < 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(query[0]) << 8 |
                                      static_cast<std::uint8_t>(query[1]));
}

DnsReply DnsReply::to(std::string_view query) {
    DnsReply reply;
    reply.id = messageId(query);
    // The header is twelve bytes, so everything after it is taken as the question. A query of
    // twelve bytes or fewer leaves the question empty.
    if (query.size() > 12) {
        reply.question.assign(query.substr(12));
    }
    return reply;
}

std::string DnsReply::wire() const {
    std::string out;
    put16(out, id);
    put16(out, flags);
    // The question count is 1 whenever question is non-empty, however many questions its bytes
    // hold. The three record counts come from the vector sizes.
    put16(out, question.empty() ? 0 : 1);
    put16(out, static_cast<std::uint16_t>(answers.size()));
    put16(out, static_cast<std::uint16_t>(authorities.size()));
    put16(out, static_cast<std::uint16_t>(additionals.size()));
    out.append(question);
    // Sections follow in header order: answers, then authorities, then additionals.
    for (const auto *section : {&answers, &authorities, &additionals}) {
        for (const auto &record : *section) {
            out.append(record);
        }
    }
    return out;
}

std::string txtRecord(const std::vector<std::string> &strings) {
    std::string rdata;
    for (const auto &text : strings) {
        // Each character-string carries a one-byte length prefix, so 255 is the most it can hold.
        // A 3-byte string adds 4 bytes to the data.
        if (text.size() > 255) {
            throw std::invalid_argument("a TXT character-string holds at most 255 bytes");
        }
        rdata.push_back(static_cast<char>(text.size()));
        rdata.append(text);
    }
    return recordWithData(16, rdata);
}

std::string aRecord() {
    return recordWithData(1, std::string("\xC0\x00\x02\x01", 4));
}

std::string recordWithData(std::uint16_t type, std::string_view data) {
    // The single zero byte is the root name. Class 1 and a TTL of 300 are used for every record
    // built this way.
    return record(std::string(1, '\0'), type, 1, 300, data);
}

std::string misframedReplyAsSent() {
    const std::string_view hex =
        "129d8180000100020000000006737461747573087472617969636f6e0000100001c00c0001000100000000"
        "00067f0000010000c00c0010000100000000002e0d56657273696f6e3d342e322e3010486f73746e616d65"
        "3d6465736b2d34320e497352756e6e696e673d74727565";
    std::string bytes;
    // Each pair of hex digits becomes one byte. The i + 1 bound drops a trailing odd digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::string tsigRecord(std::uint16_t originalId) {
    std::string rdata("\x0bhmac-sha256\x00", 13);
    // The 48-bit time is written as zero in its high 16 bits, followed by the 32-bit low part.
    put16(rdata, 0); // time signed: 48 bits
    put32(rdata, 1'700'000'000);
    put16(rdata, 300); // fudge
    put16(rdata, 32);  // MAC size
    rdata.append(32, '\x5a');
    put16(rdata, originalId);
    put16(rdata, 0); // error
    put16(rdata, 0); // other length
    // This calls record directly rather than recordWithData, because its owner, class and TTL
    // differ.
    return record(std::string("\x03key\x00", 5), 250, 255, 0, rdata);
}

std::string ownedBy(std::string_view owner, std::string_view record) {
    std::size_t nameEnd = 0; // the owner is uncompressed labels up to the root
    // Walks the labels by their length bytes. With "\x03key\x00", the first step jumps 1 + 3
    // bytes, landing on the zero byte.
    while (nameEnd < record.size() && record[nameEnd] != '\0') {
        nameEnd += 1 + static_cast<std::uint8_t>(record[nameEnd]);
    }
    // If the length bytes run past the end, no root byte was found, and there is no record body to
    // keep.
    if (nameEnd >= record.size()) {
        throw std::invalid_argument("the record has no owner name");
    }
    // Everything after the root byte, from the type onward, is kept unchanged.
    return std::string(owner) + std::string(record.substr(nameEnd + 1));
}

std::string statusQuestion() {
    return std::string("\x06status\x08trayicon\x00\x00\x10\x00\x01", 21);
}

} // namespace testsupport
