/*
 * Writes a byte string as a quoted JSON string literal. The bytes are first repaired to
 * well-formed UTF-8, and each byte is then copied or replaced by its escape, so multi-byte
 * characters pass through unchanged.
 */
#include "JsonText.h"

#include "Utf8Text.h"

#include <cstdio>

namespace text {

std::string jsonStringEscapingSolidus(std::string_view text) {
    const std::string valid = repairUtf8(text);
    std::string out;
    out.reserve(valid.size() + 2);
    out.push_back('"');
    for (const char c : valid) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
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
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out.append(escape);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

} // namespace text
