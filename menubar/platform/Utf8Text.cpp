#include "Utf8Text.h"

#include <cstddef>

namespace platform {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0 when none starts there.
// `subpart` receives how many bytes form the maximal ill-formed subpart then
// (at least one).
std::size_t sequenceLength(std::string_view bytes, std::size_t at, std::size_t &subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    subpart = 1;
    if (lead < 0x80) {
        return 1;
    }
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
        if (at + i >= bytes.size()) {
            return 0;
        }
        const unsigned char next = byte(at + i);
        // Only the second byte has a narrowed range.
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) {
            return 0;
        }
        subpart = i + 1;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, at, subpart);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, at, subpart);
        if (length == 0) {
            text.append(replacementCharacter);
            at += subpart;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

} // namespace platform
