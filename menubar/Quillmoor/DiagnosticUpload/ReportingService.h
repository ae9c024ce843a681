// What the upload and the run-status reports need from around them: the
// service's base address, the source of the client identifier, where log
// lines go and which HTTP client carries the requests.
#pragma once

#include "HttpClient.h"

#include <functional>
#include <string>
#include <string_view>

namespace diagnostic_upload {

// Where the upload and the run-status reports write their log lines. Each
// call writes one line; the printer adds the line feed.
struct Printer {
    std::function<void(std::string_view text)> line;
    // Writes `bytes` (a response body) as UTF-8 text, each ill-formed
    // sequence as U+FFFD, without holding a second copy of them.
    std::function<void(std::string_view bytes)> repairedLine;
};

// The application's printer: standard output.
Printer standardOutputPrinter();

struct ReportingService {
    // "https://host" or "https://host:port", without a trailing slash.
    std::string baseUrl;
    // Returns the client identifier like the status library's clientID(): a
    // new NUL-terminated text from malloc that the caller frees.
    std::function<char *()> clientId;
    Printer print;
    network::HttpClient *http = nullptr;
};

// The client identifier at this moment, from clientID() or a stand-in: the
// bytes up to the NUL as UTF-8, each ill-formed sequence replaced by U+FFFD.
// The block is freed; a null pointer reads as the empty text.
std::string copyClientId(const std::function<char *()> &clientId);

} // namespace diagnostic_upload
