// Unsigned integers of the typed record stream: a first byte below 0x80 is
// the value itself; a first byte from 0xF8 up is the negated count of the
// bytes that follow, most significant first. 0x80 to 0xF7 start nothing.
#pragma once

#include <cstdint>

namespace brevanelib {

// How many bytes follow the first byte of an unsigned integer, or -1 when
// that byte cannot start one.
inline int followingByteCount(std::uint8_t first) {
    if (first < 0x80) {
        return 0;
    }
    if (first >= 0xF8) {
        return 256 - first;
    }
    return -1;
}

inline std::uint64_t bigEndian(const std::uint8_t *bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace brevanelib
