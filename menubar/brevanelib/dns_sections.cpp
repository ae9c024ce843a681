/*
 * Walks a DNS message by the lengths it declares, without ldns. A WireCursor reads big-endian
 * 16-bit fields and skips bytes, failing rather than passing the end. walkRecords reads the four
 * section counts from the header and skips each question's name, type and class. It then steps
 * over each record by its name, fixed fields and data length, noting where each one ends. Any step
 * that runs out gives an empty walk, whose complete is false.
 */
#include "dns_sections.h"

#include "dns_message.h"

#include <cstddef>

namespace brevanelib {

namespace {

// Reads a message front to back; every step fails once the message ends.
class WireCursor {
public:
    WireCursor(std::span<const std::uint8_t> message, std::size_t offset)
        : message_(message), offset_(offset) {}

    std::optional<std::uint16_t> read16() {
        // offset_ never passes the message's size, so the subtraction cannot wrap; the read fails
        // with fewer than 2 bytes left.
        if (message_.size() - offset_ < 2) {
            return std::nullopt;
        }
        const auto value =
            static_cast<std::uint16_t>(message_[offset_] << 8 | message_[offset_ + 1]);
        offset_ += 2;
        return value;
    }

    bool skip(std::size_t count) {
        if (message_.size() - offset_ < count) {
            return false;
        }
        offset_ += count;
        return true;
    }

    // Labels up to the root label, or up to a two-byte compression pointer.
    bool skipName() {
        for (;;) {
            if (offset_ >= message_.size()) {
                return false;
            }
            const std::uint8_t length = message_[offset_];
            if ((length & 0xC0) == 0xC0) {
                return skip(2);
            }
            if ((length & 0xC0) != 0) {
                return false; // no other label kind is in use
            }
            if (!skip(1u + length)) {
                return false;
            }
            // A zero length byte is the root label, and skipping its one byte ends the name.
            if (length == 0) {
                return true;
            }
        }
    }

    std::size_t offset() const { return offset_; }

private:
    std::span<const std::uint8_t> message_;
    std::size_t offset_;
};

constexpr std::size_t kCountsOffset = 4; // after the identifier and the flags
constexpr std::size_t kQuestionTypeAndClassBytes = 4;
constexpr std::size_t kClassAndTtlBytes = 6;

} // namespace

RecordWalk walkRecords(std::span<const std::uint8_t> message) {
    if (message.size() < kDnsHeaderBytes) {
        return {};
    }
    WireCursor header(message, kCountsOffset);
    // The size check above leaves 8 bytes from offset 4, so none of these four reads can fail.
    const std::uint16_t questions = *header.read16();
    const std::uint16_t answers = *header.read16();
    const std::uint16_t authorities = *header.read16();
    const std::uint16_t additionals = *header.read16();

    WireCursor cursor(message, kDnsHeaderBytes);
    for (std::uint16_t i = 0; i < questions; ++i) {
        if (!cursor.skipName() || !cursor.skip(kQuestionTypeAndClassBytes)) {
            return {};
        }
    }
    RecordWalk walk;
    walk.recordsBegin = cursor.offset();
    // The sum is taken in size_t, so three counts of up to 65535 each cannot wrap.
    const std::size_t records = std::size_t{answers} + authorities + additionals;
    std::optional<std::uint16_t> type;
    for (std::size_t i = 0; i < records; ++i) {
        // type lives outside the loop so that it keeps the last record's TYPE once the loop ends.
        if (!cursor.skipName() || !(type = cursor.read16()) || !cursor.skip(kClassAndTtlBytes)) {
            return {};
        }
        const auto dataLength = cursor.read16();
        if (!dataLength || !cursor.skip(*dataLength)) {
            return {};
        }
        walk.recordEnds.push_back(cursor.offset());
    }
    walk.complete = true;
    // The additional section comes last, so its last record is the message's.
    if (additionals > 0) {
        walk.lastAdditionalType = type;
    }
    return walk;
}

} // namespace brevanelib
