/*
 * Checks a raw DNS query in wire form against the one question the status library is expected to
 * ask. It reads the question count from the header, then walks the length-prefixed labels of the
 * first name and rebuilds it as zone-file text. It then appends the type and class and compares
 * the whole text with kWanted. The result is empty on a match; otherwise it is a message naming
 * what was found.
 */
#include "question_check.h"

#include <cstdint>
#include <cstdio>

namespace testsupport {

namespace {

// A DNS header is six 16-bit fields, so 12 bytes; the question count is the third field, at offset
// 4.
constexpr std::size_t kHeaderSize = 12;
// The match is an exact string compare, so the name, the type number and the class number must be
// spelled exactly as `asked` builds them.
constexpr char kWanted[] = R"("status.trayicon." type 16 class 1)";

// Big-endian: the bytes 0x00 0x10 give 16. The caller must make sure `at + 1` lies inside `bytes`.
std::uint16_t read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 |
                                      static_cast<std::uint8_t>(bytes[at + 1]));
}

// A label as a zone file writes it, so that any byte shows in the report.
std::string presentation(std::string_view label) {
    std::string text;
    for (const char byte : label) {
        const auto value = static_cast<std::uint8_t>(byte);
        // A dot inside a label is escaped so that it cannot be read as a label separator.
        if (byte == '.' || byte == '\\' || byte == '"') {
            text += '\\';
            text += byte;
        } else if (value < 0x21 || value > 0x7E) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(value));
            text += escaped;
        } else {
            text += byte;
        }
    }
    return text;
}

} // namespace

std::string statusQuestionMismatch(std::string_view query) {
    if (query.size() < kHeaderSize) {
        return std::to_string(query.size()) + " bytes, shorter than a DNS header";
    }
    if (const unsigned count = read16(query, 4); count != 1) {
        return std::to_string(count) + " questions, not one";
    }
    std::string name;
    std::size_t at = kHeaderSize;
    // Each label is a length byte and then that many bytes; a zero length ends the name.
    for (;;) {
        if (at >= query.size()) {
            return "a question cut short in its name";
        }
        const auto length = static_cast<std::uint8_t>(query[at]);
        if (length == 0) {
            // This steps past the terminating zero, so `at` then points at the type field.
            ++at;
            break;
        }
        if (length > 63) { // a compression pointer or an extended label type
            return "a question name with the label byte " + std::to_string(length);
        }
        // With at = 12 and length = 6, the label fills bytes 13 to 18, so the query needs at least
        // 19 bytes.
        if (at + 1 + length > query.size()) {
            return "a question cut short in its name";
        }
        // Each label gets its own trailing dot, so the wanted name ends in '.'. A root name leaves
        // `name` empty, and it is shown as ".".
        name += presentation(query.substr(at + 1, length)) + '.';
        at += 1 + length;
    }
    // The type and the class follow the name as two 16-bit fields.
    if (at + 4 > query.size()) {
        return "a question cut short after its name";
    }
    const std::string asked = '"' + (name.empty() ? "." : name) + "\" type " +
                              std::to_string(read16(query, at)) + " class " +
                              std::to_string(read16(query, at + 2));
    return asked == kWanted ? std::string() : "the question " + asked + ", not " + kWanted;
}

} // namespace testsupport
