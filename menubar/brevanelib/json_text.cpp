/*
 * Writes text as a quoted JSON string one byte at a time. It escapes whatever could end an HTML
 * script or a JavaScript line, and replaces bytes that are not valid UTF-8.
 * common::utf8SequenceLength judges each sequence that starts with a byte of 0x80 or more.
 */
#include "json_text.h"

#include "utf8_sequence.h"

namespace brevanelib {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// \u00 and two lower-case hexadecimal digits.
void appendByteEscape(std::string &out, unsigned char byte) {
    out.append("\\u00");
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

std::size_t wellFormedUtf8Length(std::string_view text) {
    return common::utf8SequenceLength(text);
}

void appendScriptSafeJsonString(std::string &out, std::string_view text) {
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
            // These are the three-byte UTF-8 forms of U+2028 and U+2029, which JSON itself would
            // allow raw.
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
        // Escaping these keeps "</script>" or "<!--" inside a value from being read as HTML
        // markup.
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
