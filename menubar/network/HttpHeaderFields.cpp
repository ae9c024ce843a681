/*
 * Turns raw header lines into ordered name and value pairs. A folded line extends the value of the
 * last kept field, a line without a name before its colon is skipped, and a repeated name is
 * merged into one field that moves to the end.
 */
#include "HttpHeaderFields.h"

#include <algorithm>

namespace network {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text.toByteArray();
}

} // namespace

HttpHeaders headerFields(const std::vector<QByteArray> &lines) {
    HttpHeaders fields;
    bool lastKept = false;
    for (const QByteArray &line : lines) {
        if (!line.isEmpty() && isBlank(line.front())) {
            // An obsolete folded line: more of the value above.
            if (lastKept) {
                QByteArray &value = fields.back().second;
                const QByteArray more = trimmed(line);
                if (!more.isEmpty()) {
                    // Value "a" and folded line "  b " give "a b"; an empty value gives "b".
                    value += value.isEmpty() ? more : ' ' + more;
                }
            }
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // colon is -1 without a colon and 0 when nothing precedes it.
        lastKept = colon > 0;
        if (!lastKept) {
            continue;
        }
        QByteArray name = line.first(colon);
        QByteArray value = trimmed(QByteArrayView(line).sliced(colon + 1));
        const auto earlier = std::find_if(fields.begin(), fields.end(), [&name](const auto &field) {
            return field.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        // "Accept: a" then "accept: b" yield one field "Accept: a, b", placed after any fields
        // between them.
        if (earlier != fields.end()) {
            value = earlier->second + ", " + value;
            name = earlier->first;
            fields.erase(earlier);
        }
        fields.emplace_back(std::move(name), std::move(value));
    }
    return fields;
}

} // namespace network
