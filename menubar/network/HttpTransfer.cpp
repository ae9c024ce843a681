#include "HttpTransfer.h"

#include "CloseOnExec.h"
#include "HttpHeaderFields.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace platform {

namespace {

struct Failure {
    const char *kind;
    std::string text;
};

std::string systemText(long number) {
    return std::generic_category().message(static_cast<int>(number));
}

// `detail` is curl's own text for the failure.
Failure failureOf(CURLcode code, long osErrno, const std::string &detail, bool outOfMemory,
                  const QUrl &url) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ECONNREFUSED) {
            return {"ConnectionRefusedError", "Connection refused"};
        }
        return {"ConnectError", osErrno != 0 ? systemText(osErrno) : detail};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {"HostNotFoundError", "Host " + url.host().toStdString() + " not found"};
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return {"RemoteHostClosedError", "Connection closed"};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // A TLS peer that just hangs up leaves no system error behind.
        if (osErrno == 0 || osErrno == ECONNRESET || osErrno == EPIPE) {
            return {"RemoteHostClosedError", "Connection closed"};
        }
        return {"NetworkError", systemText(osErrno)};
    case CURLE_OPERATION_TIMEDOUT:
        return {"TimeoutError", "The request timed out."};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
        return {"SslHandshakeFailedError", detail};
    case CURLE_WRITE_ERROR:
        if (outOfMemory) {
            return {"OutOfMemoryError", "Not enough memory for the answer"};
        }
        return {"UnknownNetworkError", detail};
    case CURLE_OUT_OF_MEMORY:
        return {"OutOfMemoryError", "Not enough memory"};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {"ProtocolUnknownError", detail};
    default:
        return {"UnknownNetworkError", detail};
    }
}

// "Name: value" as curl takes it; "Name;" sends a field with an empty value.
std::string headerLine(const QByteArray &name, const QByteArray &value) {
    return (value.isEmpty() ? name + ';' : name + ": " + value).toStdString();
}

bool hasField(const HttpHeaders &headers, const char *name) {
    return std::ranges::any_of(headers, [name](const auto &field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

HttpError transferError(const QByteArray &method, const QUrl &url, const std::string &kind,
                        const std::string &text) {
    HttpError error;
    error.localizedDescription = text;
    error.fullDescription = method.toStdString() + " " + url.toDisplayString().toStdString() +
                            " failed: " + kind + ": " + text;
    return error;
}

HttpTransfer::HttpTransfer(const CurlLibrary &curl, HttpRequest request,
                           const std::string &authorities)
    : curl_(curl), request_(std::move(request)), easy_(curl.easy_init()),
      lastProgress_(Clock::now()) {
    if (easy_ == nullptr) {
        return;
    }
    const auto set = [this](CURLoption option, auto value) {
        curl_.easy_setopt(easy_, option, value);
    };
    set(CURLOPT_URL, request_.url.toEncoded().constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_OPENSOCKETFUNCTION, &openSocketCloseOnExec);
    // No proxy from the environment: requests go straight to the service.
    set(CURLOPT_PROXY, "");
    // One request per connection, which is closed afterwards: curl resends a
    // request on its own only when a reused connection turns out dead, or an
    // HTTP/2 server refuses a stream. A request is never sent twice.
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!authorities.empty()) {
        set(CURLOPT_CAINFO, authorities.c_str());
        set(CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }
    set(CURLOPT_ERRORBUFFER, errorText_);
    set(CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeaderLine);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
    set(CURLOPT_XFERINFODATA, this);

    const bool sendsBody = request_.method != "GET";
    if (sendsBody) {
        // The body is sent from the request, which lives as long as this.
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        set(CURLOPT_POSTFIELDS, request_.body.constData());
        if (request_.method != "POST") {
            set(CURLOPT_CUSTOMREQUEST, request_.method.constData());
        }
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    for (const auto &[name, value] : request_.headers) {
        headers_ = curl_.slist_append(headers_, headerLine(name, value).c_str());
    }
    // The request goes out as given: no "Expect: 100-continue" before a large
    // body, and no form content type that the caller did not choose.
    headers_ = curl_.slist_append(headers_, "Expect:");
    if (sendsBody && !hasField(request_.headers, "Content-Type")) {
        headers_ = curl_.slist_append(headers_, "Content-Type:");
    }
    set(CURLOPT_HTTPHEADER, headers_);
}

HttpTransfer::~HttpTransfer() {
    if (easy_ != nullptr) {
        curl_.easy_cleanup(easy_);
    }
    curl_.slist_free_all(headers_);
}

HttpTransfer::Outcome HttpTransfer::finish(CURLcode result) {
    Outcome outcome;
    long status = 0;
    long osErrno = 0;
    if (easy_ != nullptr) {
        curl_.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        curl_.easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    } else {
        result = CURLE_OUT_OF_MEMORY;
    }
    if (status > 0) {
        outcome.response = HttpResponse{static_cast<int>(status), headerFields(headerLines_)};
    }
    if (result == CURLE_OK) {
        outcome.body = std::move(body_);
    } else {
        const std::string detail = errorText_[0] != '\0' ? errorText_ : curl_.easy_strerror(result);
        const Failure failure = failureOf(result, osErrno, detail, outOfMemory_, request_.url);
        outcome.error = transferError(request_.method, request_.url,
                                      std::string(failure.kind) + " (curl " +
                                          std::to_string(static_cast<int>(result)) + ")",
                                      failure.text);
    }
    body_ = QByteArray();
    return outcome;
}

size_t HttpTransfer::onHeaderLine(char *data, size_t size, size_t count, void *self) {
    auto *transfer = static_cast<HttpTransfer *>(self);
    const size_t length = size * count;
    transfer->lastProgress_ = Clock::now();
    QByteArrayView line(data, static_cast<qsizetype>(length));
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) {
        line.chop(1);
    }
    try {
        if (line.startsWith("HTTP/")) {
            // The head of another response (after an interim 1xx one).
            transfer->headerLines_.clear();
        } else if (!line.isEmpty()) {
            transfer->headerLines_.push_back(line.toByteArray());
        }
    } catch (const std::bad_alloc &) {
        transfer->outOfMemory_ = true;
        return 0;
    }
    return length;
}

size_t HttpTransfer::onBody(char *data, size_t size, size_t count, void *self) {
    auto *transfer = static_cast<HttpTransfer *>(self);
    const size_t length = size * count;
    transfer->lastProgress_ = Clock::now();
    // No exception may unwind through curl: a body too large for memory
    // fails the transfer instead.
    try {
        QByteArray &body = transfer->body_;
        const auto needed = body.size() + static_cast<qsizetype>(length);
        if (needed > body.capacity()) {
            // Growing by reserve lets the allocator extend a large block in
            // place; QByteArray's own growth on append copies it into a new
            // one, holding the body twice for a moment.
            body.reserve(std::max(needed, 2 * body.capacity()));
        }
        body.append(data, static_cast<qsizetype>(length));
    } catch (const std::bad_alloc &) {
        transfer->outOfMemory_ = true;
        transfer->body_ = QByteArray();
        return 0;
    }
    return length;
}

int HttpTransfer::onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
    auto *transfer = static_cast<HttpTransfer *>(self);
    if (downloaded != transfer->downloaded_ || uploaded != transfer->uploaded_) {
        transfer->downloaded_ = downloaded;
        transfer->uploaded_ = uploaded;
        transfer->lastProgress_ = Clock::now();
    }
    return 0;
}

} // namespace platform
