// One request on the wire: a libcurl transfer of the request as given,
// collecting the response's header lines and body, and the description of its
// outcome. No redirect is followed here and nothing is ever sent again.
#pragma once

#include "CurlLibrary.h"
#include "HttpMessage.h"

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

namespace network {

// The error of a request to `url` that failed: `kind` names the failure (e.g.
// "TimeoutError"), `text` says it in a few words.
HttpError transferError(const QByteArray &method, const QUrl &url, const std::string &kind,
                        const std::string &text);

class HttpTransfer {
public:
    using Clock = std::chrono::steady_clock;

    // Sets up the transfer of `request` on its own connection, with `curl`'s
    // functions. `authorities` names a PEM file of the only certificate
    // authorities to trust; empty trusts the system's. Peer and host name are
    // always verified.
    HttpTransfer(const CurlLibrary &curl, HttpRequest request, const std::string &authorities);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    CURL *handle() const { return easy_; }
    const HttpRequest &request() const { return request_; }

    // When the transfer fails for want of progress, unless some comes first.
    Clock::time_point stallDeadline() const { return lastProgress_ + request_.timeout; }

    // The outcome once curl has ended the transfer with `result`; the client
    // ends one that made no progress in time with CURLE_OPERATION_TIMEDOUT.
    // The body is handed over, not copied.
    HttpOutcome finish(CURLcode result);

private:
    static size_t onHeaderLine(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);

    const CurlLibrary &curl_;
    HttpRequest request_;
    CURL *easy_ = nullptr;
    curl_slist *headers_ = nullptr;
    // The lines of the response head being read; once its blank line has
    // come, the head is complete and what else comes are trailer fields.
    std::vector<QByteArray> headerLines_;
    bool interimHead_ = false;
    bool headComplete_ = false;
    QByteArray body_;
    bool outOfMemory_ = false;
    Clock::time_point lastProgress_;
    curl_off_t downloaded_ = 0;
    curl_off_t uploaded_ = 0;
    char errorText_[CURL_ERROR_SIZE] = {};
};

} // namespace network
