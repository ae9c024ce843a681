#include "json_text.h"

namespace brevanelib {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// \u00 and two lower-case hexadecimal digits.
void appendByteEscape(std::string &out, unsigned char byte) {
    out.append("\\u00");
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

} // namespace

std::size_t wellFormedUtf8Length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // The range allowed for the second byte excludes overlong forms,
    // surrogates (U+D800..U+DFFF) and code points above U+10FFFF.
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
    if (text.size() < length || !isContinuation(byte(1), low, high)) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

void appendJsonString(std::string &out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = wellFormedUtf8Length(text.substr(i));
            if (length == 0) {
                out.append("\\ufffd");
                ++i;
                continue;
            }
            // U+2028 and U+2029 end lines in JavaScript.
            const std::string_view sequence = text.substr(i, length);
            if (sequence == "\xE2\x80\xA8") {
                out.append("\\u2028");
            } else if (sequence == "\xE2\x80\xA9") {
                out.append("\\u2029");
            } else {
                out.append(sequence);
            }
            i += length;
            continue;
        }
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '<':
        case '>':
        case '&':
            appendByteEscape(out, byte);
            break;
        default:
            if (byte < 0x20) {
                appendByteEscape(out, byte);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
        ++i;
    }
    out.push_back('"');
}

} // namespace brevanelib
