// The application's one HTTP client. Requests run on a background thread of
// their own, and their completions are called there, never on the main
// thread. Peers are always authenticated against trusted certificates. Needs
// a QCoreApplication (or QApplication) for as long as requests run.
#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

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
    // The header fields in the order they came; the values of fields that
    // repeat a name are joined with ", " into one field, which stands where
    // the name came last.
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

// Called once per task on the client's thread: the body when a response came
// and no error ended the transfer; the response whenever a server answered
// with a status (an HTTP error status is a response, not an error); the error
// when the transfer failed.
using HttpCompletion =
    std::function<void(std::optional<QByteArray> body, std::optional<HttpResponse> response,
                       std::optional<HttpError> error)>;

// A started request. The client holds it until its completion has run;
// callers may let go of it at once.
class HttpTask {
public:
    // Blocks until the completion has returned, or the task was dropped when
    // the client shut down. False when `timeout` passed first. Never call it
    // from a completion.
    bool wait(std::chrono::milliseconds timeout);

private:
    friend class HttpClient;
    void markFinished();

    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

class HttpClient {
public:
    // A client with its own thread, trusting the system's certificates.
    HttpClient();
    // Shuts the client down (see shutDown).
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The client the application shares. Made on first use, and shut down
    // when the application object is destroyed.
    static HttpClient &shared();

    // Replaces the TLS settings of requests started from now on. Peer
    // verification stays on whatever `configuration` says: this is only for
    // choosing which certificate authorities are trusted.
    void setSslConfiguration(const QSslConfiguration &configuration);

    // Sends `request` and calls `completion` with its outcome on the client's
    // thread. May be called from any thread, also from a completion. Returns
    // nothing (and sends nothing) once the client has shut down.
    std::shared_ptr<HttpTask> start(HttpRequest request, HttpCompletion completion);

    // Drops every running request without calling its completion, and stops
    // the thread. Later calls of start send nothing. Safe to call twice; never
    // call it from a completion.
    void shutDown();

private:
    class Worker;

    QThread thread_;
    Worker *worker_;
    std::mutex mutex_;
    QSslConfiguration sslConfiguration_;
    bool shutDown_ = false;
};

} // namespace platform
