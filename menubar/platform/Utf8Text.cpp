/*
 * Walks the bytes with utf8::sequenceLength, read here as giving a sequence's length, or zero with
 * the ill-formed subpart's length in subpart; validation stops at the first zero, and repair
 * writes U+FFFD and skips that subpart.
 */
#include "Utf8Text.h"

#include "utf8_sequence.h"

#include <cstddef>

namespace platform {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = utf8::sequenceLength(bytes.substr(at), subpart);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::string text;
    // The input size covers valid text; each one-byte subpart replaced grows the output by two
    // bytes.
    text.reserve(bytes.size());
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = utf8::sequenceLength(bytes.substr(at), subpart);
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
