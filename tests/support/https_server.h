// A real HTTPS server on 127.0.0.1 for tests: tests/support/https_server.py run
// by /usr/bin/python3, with certificates made by openssl in a temporary folder.
// Both programs are required; without them the constructors throw with a
// message that names what is missing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A certificate authority and a server certificate it signed, by default for
// 127.0.0.1 and localhost.
struct TestCertificates {
    std::filesystem::path authority; // PEM certificate of the authority
    std::filesystem::path server;    // PEM certificate of the server
    std::filesystem::path serverKey; // PEM key of the server

    // Makes them with openssl in `folder`; `names` are the server's subject
    // alternative names.
    static TestCertificates make(const std::filesystem::path &folder,
                                 const std::string &names = "IP:127.0.0.1,DNS:localhost");
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// `count` header fields, each one line of 72 bytes, for answers with a large
// head.
HeaderList manyHeaderFields(int count);
// The name of the field that manyHeaderFields puts at `index`.
std::string manyHeaderName(int index);

// How the server answers requests whose method and path prefix match (empty:
// any). `close` drops the connection without an answer; `hang` never answers.
// With `trailers` the body goes chunked and these trailer fields follow it;
// with `cutAfter` only that many bytes of the answer go out before the
// connection is dropped.
struct ServerRule {
    std::string method;
    std::string pathPrefix;
    int status = 200;
    HeaderList headers;
    std::string body;
    bool close = false;
    bool hang = false;
    HeaderList trailers{};
    std::optional<std::size_t> cutAfter{};
};

struct RecordedRequest {
    std::string method;
    std::string target; // path and query, as sent
    HeaderList headers; // in the order sent
    std::string body;

    // The value of the first header field of that name, in any letter case.
    std::optional<std::string> header(const std::string &name) const;
};

class HttpsServer {
public:
    // Starts the server with the given certificate and rules; returns once it
    // listens.
    HttpsServer(const TestCertificates &certificates, const std::vector<ServerRule> &rules);
    ~HttpsServer();
    HttpsServer(const HttpsServer &) = delete;
    HttpsServer &operator=(const HttpsServer &) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT"
    std::string baseUrl() const;
    // Every request received so far, in the order they arrived.
    std::vector<RecordedRequest> requests() const;
    // Waits up to `seconds` until at least `count` requests have arrived.
    std::vector<RecordedRequest> waitForRequests(std::size_t count, double seconds = 10) const;
    // Waits up to `seconds` until the requests so far satisfy `done`.
    std::vector<RecordedRequest>
    waitUntil(const std::function<bool(const std::vector<RecordedRequest> &)> &done,
              double seconds = 10) const;

private:
    std::filesystem::path folder_;
    int pid_ = -1;
    int port_ = 0;
};

} // namespace testsupport
