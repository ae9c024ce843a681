/*
 * Writes the record by hand from a fixed table, so members always come in the order reason,
 * client_id, hostname, username, timestamp; each value is converted to UTF-8 and escaped by
 * text::jsonStringEscapingSolidus.
 */
#include "DiagnosticInfoJson.h"

#include "JsonText.h"

#include <QByteArray>

#include <array>
#include <string_view>

namespace diagnostic_report {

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
        // out is just "{" until the first member is written, so only later members get a comma.
        if (out.size() > 1) {
            out.push_back(',');
        }
        out.push_back('"');
        out.append(key);
        out.append("\":");
        const QByteArray bytes = value->toUtf8();
        out.append(
            text::jsonStringEscapingSolidus(std::string_view(bytes.constData(), bytes.size())));
    }
    out.push_back('}');
    return out;
}

} // namespace diagnostic_report
