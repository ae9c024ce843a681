/*
 * Renders an optional UTF-8 text the way the log shows looked-up values, escaping quotes,
 * backslashes and control characters so that each value stays on one line.
 */
#include "OptionalText.h"

#include <cstdio>

namespace diagnostic_upload {

namespace {

void appendScalarEscape(std::string &out, unsigned value) {
    char escape[9];
    std::snprintf(escape, sizeof escape, "\\u{%02X}", value);
    out.append(escape);
}

} // namespace

std::string optionalTextForm(const std::optional<std::string> &text) {
    if (!text) {
        return "nil";
    }
    std::string out = "Optional(\"";
    for (std::size_t i = 0; i < text->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*text)[i]);
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\0':
            out.append("\\0");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                appendScalarEscape(out, byte);
            } else if (byte == 0xC2 && i + 1 < text->size() &&
                       static_cast<unsigned char>((*text)[i + 1]) <= 0x9F) {
                // U+0080 to U+009F, the second block of control characters.
                appendScalarEscape(out, static_cast<unsigned char>((*text)[i + 1]));
                ++i;
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
    }
    out.append("\")");
    return out;
}

} // namespace diagnostic_upload
