// What goes to a server and what comes back: the request, the response's
// status and header fields, the description of a failed transfer, and the
// outcome that brings them together.
#pragma once

#include "result.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace network {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QUrl url;
    QByteArray method; // "POST", "PATCH", ...
    HttpHeaders headers;
    QByteArray body;
    // Longest time without any progress of the transfer before it fails.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

struct HttpResponse {
    int statusCode = 0;
    // The header fields in the order they came, names and values as sent; the
    // values of fields that repeat a name are joined with ", " into one field,
    // which stands where the name came last.
    HttpHeaders headers;

    // The value of the field `name`, in any letter case.
    std::optional<QByteArray> value(const QByteArray &name) const;
};

struct HttpError {
    // The failure in a few words, e.g. "Connection refused".
    std::string localizedDescription;
    // Everything known about it: method, address, kind, code and text.
    std::string fullDescription;
};

// What a request came to. A server that answered with a status gave a
// response (an HTTP error status is a response, not an error), which comes
// only with its whole head; then either the whole body arrived, or an error
// ended the transfer, with or without a response.
struct HttpOutcome {
    std::optional<HttpResponse> response;
    common::Result<QByteArray, HttpError> body;
};

} // namespace network
