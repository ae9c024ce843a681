// The application's one HTTP client. Requests run on a thread of their own,
// and their completions are called there, never on the main thread. Each
// request goes out once, on a connection of its own: nothing is ever resent.
// Peers are always authenticated against trusted certificates.
#pragma once

#include "HttpMessage.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace network {

// Called once per task on the client's thread with the request's outcome.
// Its body is the client's one copy of it, freed when the completion returns.
using HttpCompletion = std::function<void(HttpOutcome outcome)>;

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
    // A client with its own thread, trusting the system's certificate
    // authorities. libcurl (libcurl.so.4) is loaded when its first request
    // starts; if it cannot be, every request fails and its error says why.
    HttpClient();
    // The same, loading libcurl from `curlLibrary`: a name the dynamic linker
    // looks up, or a path.
    explicit HttpClient(std::string curlLibrary);
    // Shuts the client down (see shutDown).
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The client the application shares. Made on first use, and shut down
    // when the application object is destroyed (or at exit, without one).
    static HttpClient &shared();

    // Trusts only the certificate authorities in the PEM file `authorities`,
    // in place of the system's, for requests started from now on. Peer and
    // host name are verified whatever the file holds.
    void setTrustedAuthorities(const std::filesystem::path &authorities);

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

    std::mutex mutex_;
    std::string authorities_;
    bool shutDown_ = false;
    std::unique_ptr<Worker> worker_;
    std::thread thread_;
};

} // namespace network
