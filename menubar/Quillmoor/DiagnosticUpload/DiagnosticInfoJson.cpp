/*
 * Turns the five text fields of a diagnostic info record into one compact JSON object, with the
 * keys in a fixed order and each value a JSON string escaped byte by byte from its UTF-8 form.
 */
#include "DiagnosticInfoJson.h"

#include <QByteArray>

#include <array>
#include <string_view>

namespace {

void appendString(std::string &out, const QString &text) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    out.push_back('"');
    // Works on UTF-8 bytes: the bytes of multi-byte characters are 0x80 or above once read as
    // unsigned, so they pass through unchanged.
    for (const char c : bytes) {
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
                const auto value = static_cast<unsigned char>(c);
                out.append("\\u00");
                out.push_back(kHex[value >> 4]);
                out.push_back(kHex[value & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

std::string serializeDiagnosticInfo(const DiagnosticInfo &info) {
    const std::array<std::pair<std::string_view, const QString *>, 5> members{{
        {"reason", &info.reason},
        {"client_id", &info.clientId},
        {"hostname", &info.hostname},
        {"username", &info.username},
        {"timestamp", &info.timestamp},
    }};
    std::string out = "{";
    for (const auto &[key, value] : members) {
        // Before the first member the output holds only "{", so every later member is preceded by
        // a comma.
        if (out.size() > 1) {
            out.push_back(',');
        }
        out.push_back('"');
        out.append(key);
        out.append("\":");
        appendString(out, *value);
    }
    out.push_back('}');
    return out;
}
