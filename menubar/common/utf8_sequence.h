// Where the UTF-8 sequences of a byte string begin and end. Shared by the
// status library and the application; it needs nothing but the standard
// library.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0
// when none starts there. Then `subpart` receives the length of the maximal
// ill-formed subpart (at least 1): the bytes that began a sequence before it
// broke off. Overlong forms, surrogates (U+D800..U+DFFF) and code points above
// U+10FFFF are not well-formed.
inline std::size_t utf8SequenceLength(std::string_view bytes, std::size_t &subpart) {
    subpart = 1;
    if (bytes.empty()) {
        return 0;
    }
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // Only the second byte's range is narrowed; the narrowing is what rules
    // out overlong forms, surrogates and code points above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return 0;
        }
        const unsigned char next = byte(i);
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) {
            return 0;
        }
        subpart = i + 1;
    }
    return length;
}

// The same without the subpart.
inline std::size_t utf8SequenceLength(std::string_view bytes) {
    std::size_t subpart = 0;
    return utf8SequenceLength(bytes, subpart);
}

} // namespace common
