// Builds typed record streams byte by byte, so tests and benchmarks can
// write the daemon's registration format readably.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport::stream {

// An unsigned integer in its shortest form.
inline std::string u(std::uint64_t value) {
    if (value < 0x80) {
        return std::string(1, static_cast<char>(value));
    }
    std::string digits;
    for (; value != 0; value >>= 8) {
        digits.insert(digits.begin(), static_cast<char>(value & 0xFF));
    }
    return std::string(1, static_cast<char>(256 - digits.size())) + digits;
}

// A signed integer: the sign goes into the lowest bit.
inline std::string s(std::int64_t value) {
    const auto raw = static_cast<std::uint64_t>(value);
    return u(value < 0 ? (~raw << 1) | 1 : raw << 1);
}

inline std::string text(std::string_view bytes) {
    return u(bytes.size()) + std::string(bytes);
}

// A message: its byte count, then the body.
inline std::string message(std::string_view body) {
    return u(body.size()) + std::string(body);
}

// Bytes written as hexadecimal pairs, spaces allowed: hex("0E FF 81").
inline std::string hex(std::string_view pairs) {
    std::string bytes;
    std::string digits;
    for (char c : pairs) {
        if (c == ' ') {
            continue;
        }
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    if (!digits.empty()) {
        throw std::invalid_argument("odd number of hex digits");
    }
    return bytes;
}

// The body of a definition of `type` as a map from `keyType` to
// `elementType`, with an unnamed common part and both closing 00 bytes.
inline std::string mapDefinitionBody(std::int64_t type, std::int64_t keyType = 6,
                                     std::int64_t elementType = 6) {
    return s(-type) + u(4) + u(1) + u(2) + s(type) + u(0) + u(1) + s(keyType) + u(1) +
           s(elementType) + u(0) + u(0);
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The entries of a map value, without count.
inline std::string entryBytes(const Entries &entries) {
    std::string bytes;
    for (const auto &[key, value] : entries) {
        bytes += text(key) + text(value);
    }
    return bytes;
}

// The body of a value of map type `type` holding `entries`.
inline std::string mapValueBody(std::int64_t type, const Entries &entries) {
    return s(type) + u(0) + u(entries.size()) + entryBytes(entries);
}

// A whole stream: the map defined as `type`, then its value.
inline std::string textMapStream(const Entries &entries, std::int64_t type = 65) {
    return message(mapDefinitionBody(type)) + message(mapValueBody(type, entries));
}

} // namespace testsupport::stream
