#include "HttpTransfer.h"

#include "CloseOnExec.h"
#include "HttpHeaderFields.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace network {

namespace {

// A failed transfer as its error names it: the kind of failure (e.g.
// "TimeoutError") and the failure in a few words.
struct TransferFailure {
    const char *kind;
    std::string text;
};

// How a transfer ended, as far as its failure's description goes.
struct Ending {
    CURLcode code;
    long osErrno;
    // curl's own account of the failure (CURLOPT_ERRORBUFFER); often empty.
    std::string curlText;
    // Our callbacks could not take what came.
    bool outOfMemory;
    // A response head began and did not end.
    bool headCutShort;
};

std::string systemText(long number) {
    return std::generic_category().message(static_cast<int>(number));
}

// `fallback` is curl's text for the code when it gave none of its own.
TransferFailure failureOf(const Ending &ending, const std::string &fallback, const QUrl &url) {
    const std::string &detail = ending.curlText.empty() ? fallback : ending.curlText;
    const long osErrno = ending.osErrno;
    switch (ending.code) {
    case CURLE_OK:
        // curl takes a connection closed within the response head for the
        // end of the answer.
        return {"RemoteHostClosedError", "Connection closed"};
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
        if (osErrno == ECONNRESET || osErrno == EPIPE) {
            return {"RemoteHostClosedError", "Connection closed"};
        }
        if (osErrno != 0) {
            return {"NetworkError", systemText(osErrno)};
        }
        // No system error: curl or the TLS library found fault with what
        // came (a response head larger than curl takes, a broken record),
        // and its text says what.
        if (!ending.curlText.empty()) {
            return {"ProtocolFailure", ending.curlText};
        }
        return {"RemoteHostClosedError", "Connection closed"};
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
        if (ending.outOfMemory) {
            return {"OutOfMemoryError", "Not enough memory for the answer"};
        }
        return {"UnknownNetworkError", detail};
    case CURLE_OUT_OF_MEMORY:
        // curl holds one line of a response head in a buffer of 100 KiB and
        // reports a longer line as out of memory, without a word.
        if (ending.headCutShort && ending.curlText.empty()) {
            return {"ProtocolFailure", "Too large response header line"};
        }
        return {"OutOfMemoryError", "Not enough memory"};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {"ProtocolUnknownError", detail};
    default:
        return {"UnknownNetworkError", detail};
    }
}

// Whether `line` starts the head of an interim (1xx) response, after which
// the real one follows.
bool isInterimStatusLine(QByteArrayView line) {
    const qsizetype space = line.indexOf(' ');
    return space >= 0 && space + 1 < line.size() && line[space + 1] == '1';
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

HttpOutcome HttpTransfer::finish(CURLcode result) {
    long status = 0;
    long osErrno = 0;
    if (easy_ != nullptr) {
        curl_.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        curl_.easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    } else {
        result = CURLE_OUT_OF_MEMORY;
    }
    const bool headCutShort = status > 0 && !headComplete_;
    std::optional<HttpResponse> response;
    if (status > 0 && headComplete_) {
        response = HttpResponse{static_cast<int>(status), headerFields(headerLines_)};
    }
    QByteArray body = std::exchange(body_, QByteArray());
    if (result == CURLE_OK && !headCutShort) {
        return {std::move(response), std::move(body)};
    }
    const TransferFailure failure =
        failureOf(Ending{result, osErrno, errorText_, outOfMemory_, headCutShort},
                  curl_.easy_strerror(result), request_.url);
    std::string kind = failure.kind;
    if (result != CURLE_OK) {
        kind += " (curl " + std::to_string(static_cast<int>(result)) + ")";
    }
    return {std::move(response), transferError(request_.method, request_.url, kind, failure.text)};
}

size_t HttpTransfer::onHeaderLine(char *data, size_t size, size_t count, void *self) {
    auto *transfer = static_cast<HttpTransfer *>(self);
    const size_t length = size * count;
    transfer->lastProgress_ = Clock::now();
    QByteArrayView line(data, static_cast<qsizetype>(length));
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) {
        line.chop(1);
    }
    if (transfer->headComplete_) {
        // Trailer fields after a chunked body: no header fields.
        return length;
    }
    try {
        if (line.startsWith("HTTP/")) {
            // The head of a response, which replaces an interim one's.
            transfer->headerLines_.clear();
            transfer->interimHead_ = isInterimStatusLine(line);
        } else if (line.isEmpty()) {
            transfer->headComplete_ = !transfer->interimHead_;
        } else {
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

} // namespace network
