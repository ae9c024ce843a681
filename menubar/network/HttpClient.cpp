#include "HttpClient.h"

#include "CloseOnExec.h"
#include "CurlLibrary.h"
#include "HttpTransfer.h"

#include <QCoreApplication>

#include <malloc.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace network {

namespace {

constexpr int kMaximumRedirects = 10;
// A finished transfer that held more than this gives its memory back to the
// system at once; the application otherwise keeps what a large answer took.
constexpr qsizetype kTrimAfterBytes = qsizetype(1) << 20;

// How long the thread may sleep in curl_multi_poll, in milliseconds: until
// `wake`, or, with nothing to wake for, as long as it can; a new request and
// stop() wake it sooner, and curl_multi_poll shortens the sleep to curl's own
// timeouts of the transfers under way.
int pollLimit(HttpTransfer::Clock::time_point now,
              std::optional<HttpTransfer::Clock::time_point> wake) {
    constexpr long long longest = std::numeric_limits<int>::max();
    if (!wake) {
        return static_cast<int>(longest);
    }
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now).count() + 1;
    return static_cast<int>(std::clamp(left, 0LL, longest));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where `response` sends `request` on to; none when it is no redirect, or
// names no address.
std::optional<QUrl> redirectTarget(const HttpRequest &request, const HttpResponse &response) {
    const std::optional<QByteArray> location = response.value("Location");
    if (!isRedirect(response.statusCode) || !location || location->isEmpty()) {
        return std::nullopt;
    }
    return request.url.resolved(QUrl::fromEncoded(*location));
}

// The request a redirect asks for, as browsers make it: 307 and 308 repeat
// the method and the body; 303, and 301 or 302 after a POST, fetch the new
// address with GET.
HttpRequest redirectedRequest(const HttpRequest &request, int status, const QUrl &target) {
    HttpRequest next = request;
    next.url = target;
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        next.method = "GET";
        next.body.clear();
        std::erase_if(next.headers, [](const auto &field) {
            return field.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

} // namespace

std::optional<QByteArray> HttpResponse::value(const QByteArray &name) const {
    for (const auto &[field, fieldValue] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0) {
            return fieldValue;
        }
    }
    return std::nullopt;
}

bool HttpTask::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return done_; });
}

void HttpTask::markFinished() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_all();
}

// The client's thread: one curl multi handle driving every transfer, made
// when the first request comes, as libcurl is loaded only then.
class HttpClient::Worker {
public:
    struct Started {
        std::shared_ptr<HttpTask> task;
        HttpCompletion completion;
        HttpRequest request;
        std::string authorities;
    };

    explicit Worker(std::string curlLibrary) : curlLibrary_(std::move(curlLibrary)) {}
    ~Worker() {
        if (multi_ != nullptr) {
            curl_->multi_cleanup(multi_);
        }
    }

    // Hands a request to the thread. Any thread may call it.
    void post(Started started) {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(started));
        wake();
    }

    // Makes run() drop everything and return.
    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake();
    }

    void run() {
        while (takePosted()) {
            if (multi_ == nullptr) {
                // Nothing to drive without libcurl: wait for the next request.
                std::unique_lock lock(mutex_);
                posted_changed_.wait(lock, [this] { return stopping_ || !posted_.empty(); });
                continue;
            }
            int active = 0;
            curl_->multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg *message = curl_->multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    finish(message->easy_handle, message->data.result);
                }
            }
            const auto now = HttpTransfer::Clock::now();
            std::optional<HttpTransfer::Clock::time_point> wake;
            std::vector<CURL *> stalled;
            for (const auto &[handle, running] : running_) {
                const auto deadline = running.transfer->stallDeadline();
                if (deadline <= now) {
                    stalled.push_back(handle);
                }
                wake = std::min(wake.value_or(deadline), deadline);
            }
            for (CURL *handle : stalled) {
                finish(handle, CURLE_OPERATION_TIMEDOUT);
            }
            if (stalled.empty()) {
                curl_->multi_poll(multi_, nullptr, 0, pollLimit(now, wake), nullptr);
            }
        }
        dropAll();
    }

private:
    struct Running {
        std::unique_ptr<HttpTransfer> transfer;
        std::shared_ptr<HttpTask> task;
        HttpCompletion completion;
        std::string authorities;
        int redirects = 0;
    };

    // Interrupts the thread's wait. Called with mutex_ held, which keeps
    // multi_ from changing under the other threads.
    void wake() {
        if (multi_ != nullptr) {
            curl_->multi_wakeup(multi_);
        } else {
            posted_changed_.notify_one();
        }
    }

    // Starts the transfers posted since the last call, the first of them
    // after loading libcurl. False once stopping.
    bool takePosted() {
        std::vector<Started> posted;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return false;
            }
            posted.swap(posted_);
        }
        if (!posted.empty() && multi_ == nullptr && unavailable_.empty()) {
            openCurl();
        }
        for (Started &started : posted) {
            if (multi_ == nullptr) {
                refuse(std::move(started));
                continue;
            }
            auto transfer = std::make_unique<HttpTransfer>(*curl_, std::move(started.request),
                                                           started.authorities);
            begin(Running{std::move(transfer), std::move(started.task),
                          std::move(started.completion), std::move(started.authorities)});
        }
        return true;
    }

    // Loads libcurl and makes the multi handle; when that fails, unavailable_
    // says why, and every request fails with it.
    void openCurl() {
        const common::Result<const CurlLibrary *> curl = loadCurlLibrary(curlLibrary_);
        if (!curl) {
            unavailable_ = curl.failure().description;
            return;
        }
        // libcurl opens its wake-up socket pair here, without close-on-exec.
        // A descriptor that another thread opens meanwhile gets the flag too,
        // which costs it nothing: a program the application starts is handed
        // what it should have through dup2, which clears the flag on the copy.
        const OpenDescriptors before = openDescriptors();
        CURLM *multi = (*curl)->multi_init();
        closeOnExecSince(before);
        if (multi == nullptr) {
            unavailable_ = "libcurl cannot make a multi handle";
            return;
        }
        std::lock_guard lock(mutex_);
        curl_ = *curl;
        multi_ = multi;
        // Requests posted while loading woke no multi handle.
        wake();
    }

    // Ends a request that cannot be sent without libcurl.
    void refuse(Started started) const {
        HttpError error = transferError(started.request.method, started.request.url,
                                        "UnknownNetworkError", unavailable_);
        started.request = HttpRequest();
        started.completion(HttpOutcome{std::nullopt, std::move(error)});
        started.task->markFinished();
    }

    void begin(Running running) {
        CURL *handle = running.transfer->handle();
        if (handle == nullptr || curl_->multi_add_handle(multi_, handle) != CURLM_OK) {
            HttpOutcome outcome = running.transfer->finish(CURLE_OUT_OF_MEMORY);
            complete(std::move(running), std::move(outcome));
            return;
        }
        running_.emplace(handle, std::move(running));
    }

    void finish(CURL *handle, CURLcode result) {
        auto found = running_.find(handle);
        if (found == running_.end()) {
            return;
        }
        Running running = std::move(found->second);
        running_.erase(found);
        curl_->multi_remove_handle(multi_, handle);

        HttpOutcome outcome = running.transfer->finish(result);
        const std::optional<QUrl> target =
            outcome.body && outcome.response
                ? redirectTarget(running.transfer->request(), *outcome.response)
                : std::nullopt;
        if (target) {
            common::Result<HttpRequest, HttpError> next =
                follow(running, outcome.response->statusCode, *target);
            if (next) {
                running.transfer = std::make_unique<HttpTransfer>(*curl_, std::move(next).value(),
                                                                  running.authorities);
                ++running.redirects;
                begin(std::move(running));
                return;
            }
            // The redirect ends the request: its response stays, its body goes.
            outcome.body = next.failure();
        }
        complete(std::move(running), std::move(outcome));
    }

    // The request that follows a redirect of `running` to `target`, never from
    // HTTPS to plain HTTP, nor beyond kMaximumRedirects.
    static common::Result<HttpRequest, HttpError> follow(const Running &running, int status,
                                                         const QUrl &target) {
        const HttpRequest &request = running.transfer->request();
        if (running.redirects >= kMaximumRedirects) {
            return transferError(request.method, request.url, "TooManyRedirectsError",
                                 "Too many redirects");
        }
        if (request.url.scheme() == QLatin1String("https") &&
            target.scheme() != QLatin1String("https")) {
            return transferError(request.method, request.url, "InsecureRedirectError",
                                 "Insecure redirect to " + target.toDisplayString().toStdString());
        }
        return redirectedRequest(request, status, target);
    }

    // Runs the completion with the outcome. The request (with its body) is
    // gone by then, and the answer's body goes when the completion returns.
    static void complete(Running running, HttpOutcome outcome) {
        const qsizetype held =
            running.transfer->request().body.size() + (outcome.body ? outcome.body->size() : 0);
        running.transfer.reset();
        running.completion(std::move(outcome));
        running.task->markFinished();
        if (held > kTrimAfterBytes) {
            ::malloc_trim(0);
        }
    }

    void dropAll() {
        for (auto &[handle, running] : running_) {
            curl_->multi_remove_handle(multi_, handle);
            running.task->markFinished();
        }
        running_.clear();
        std::lock_guard lock(mutex_);
        for (Started &started : posted_) {
            started.task->markFinished();
        }
        posted_.clear();
    }

    const std::string curlLibrary_;
    // Set once, by the thread, under mutex_.
    const CurlLibrary *curl_ = nullptr;
    CURLM *multi_ = nullptr;
    // Why libcurl cannot be used, once that is known.
    std::string unavailable_;
    std::unordered_map<CURL *, Running> running_;
    std::mutex mutex_;
    std::condition_variable posted_changed_;
    std::vector<Started> posted_;
    bool stopping_ = false;
};

HttpClient::HttpClient() : HttpClient(kCurlLibraryFile) {}

HttpClient::HttpClient(std::string curlLibrary)
    : worker_(std::make_unique<Worker>(std::move(curlLibrary))) {
    thread_ = std::thread([worker = worker_.get()] { worker->run(); });
}

HttpClient::~HttpClient() {
    shutDown();
}

HttpClient &HttpClient::shared() {
    static HttpClient client;
    static const bool registered = [] {
        // Stop the thread as the application object is destroyed; a request
        // still running then is dropped, since the process is ending anyway.
        qAddPostRoutine([] { shared().shutDown(); });
        return true;
    }();
    (void)registered;
    return client;
}

void HttpClient::setTrustedAuthorities(const std::filesystem::path &authorities) {
    std::lock_guard lock(mutex_);
    authorities_ = authorities.string();
}

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpCompletion completion) {
    std::lock_guard lock(mutex_);
    if (shutDown_) {
        return nullptr;
    }
    auto task = std::make_shared<HttpTask>();
    worker_->post({task, std::move(completion), std::move(request), authorities_});
    return task;
}

void HttpClient::shutDown() {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return;
        }
        shutDown_ = true;
    }
    worker_->stop();
    thread_.join();
}

} // namespace network
