/*
 * Runs HTTP requests on a thread of their own. start copies the request and the current TLS
 * settings under the mutex and queues them to a Worker living on that thread. The Worker sends
 * them through a QNetworkAccessManager it makes on first use and keeps each reply in a map until
 * it finishes. finish turns the reply into the optional body, response and error, follows
 * redirects by sending a new request for the same pending entry, and then calls the completion and
 * wakes any waiter. shutDown sets a flag under the mutex, blocks until the worker has dropped
 * every reply, and then stops the thread and deletes the worker.
 */
#include "HttpClient.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <unordered_map>

namespace platform {

namespace {

// Qt turns these HTTP statuses into reply errors; for us a server that
// answered with a status has answered, whatever the status says.
bool isStatusError(QNetworkReply::NetworkError code) {
    switch (code) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

HttpError describeError(const QByteArray &method, const QUrl &url, QNetworkReply::NetworkError code,
                        const QString &text) {
    // valueToKey gives the enum's name, or null for a code without one, which falls back to
    // "UnknownNetworkError"; the result reads as "METHOD address failed: kind (code): text".
    const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    HttpError error;
    error.localizedDescription = text.toStdString();
    error.fullDescription = QStringLiteral("%1 %2 failed: %3 (%4): %5")
                                .arg(QString::fromLatin1(method), url.toDisplayString(),
                                     QString::fromLatin1(kind ? kind : "UnknownNetworkError"),
                                     QString::number(code), text)
                                .toStdString();
    return error;
}

HttpError describeError(const QNetworkReply &reply, const QByteArray &method) {
    const QNetworkReply::NetworkError code = reply.error();
    // The transfer time-out is the only cancellation: shutting down drops
    // requests without asking for their outcome.
    const QString text = code == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("The request timed out.")
                             : reply.errorString();
    return describeError(method, reply.request().url(), code, text);
}

// Redirects followed per request: with ten already followed, the eleventh redirect response fails
// with TooManyRedirectsError.
constexpr int kMaximumRedirects = 10;

// Only these statuses are followed; a 300 or 304 comes back as an ordinary response.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request a redirect asks for, as browsers make it: 307 and 308 repeat
// the method and the body; 303, and 301 or 302 after a POST, fetch the new
// address with GET.
HttpRequest redirectedRequest(const HttpRequest &request, int status, const QUrl &target) {
    HttpRequest next = request;
    next.url = target;
    // A POST answered by 302 becomes a body-less GET, while a PUT answered by 302 stays a PUT with
    // its body.
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        next.method = "GET";
        next.body.clear();
        // With the body gone, a Content-Type field would describe nothing, so it is removed; every
        // other header carries over to the new address.
        std::erase_if(next.headers, [](const auto &field) {
            return field.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

} // namespace

// Linear, case-insensitive search that returns the first matching field, or nullopt when none
// matches.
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
    // The predicate returns at once if the task has already finished and ignores spurious wakeups;
    // the result is false only when the time ran out with done_ still false.
    return finished_.wait_for(lock, timeout, [this] { return done_; });
}

void HttpTask::markFinished() {
    {
        // done_ is set under the lock so a waiter cannot test it and go to sleep between the store
        // and the notify.
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_all();
}

// Lives on the client's thread and owns everything Qt needs there.
class HttpClient::Worker : public QObject {
public:
    // Runs on the worker thread, queued from start; a new entry has followed no redirects yet.
    void begin(const std::shared_ptr<HttpTask> &task, const HttpRequest &request,
               const QSslConfiguration &ssl, const HttpCompletion &completion) {
        send(Pending{task, completion, request, ssl, 0});
    }

    // Drops every running request without calling its completion.
    void dropAll() {
        for (auto &[reply, pending] : pending_) {
            // Disconnecting before abort keeps the finished signal from reaching finish, so no
            // completion runs; each task is still marked finished so that waiters wake.
            reply->disconnect(this);
            reply->abort();
            delete reply;
            pending.task->markFinished();
        }
        pending_.clear();
        // Deleted on its own thread before the thread stops.
        delete manager_;
        manager_ = nullptr;
    }

private:
    // Everything finish needs to report a request or send it again; it moves from reply to reply
    // as redirects are followed.
    struct Pending {
        std::shared_ptr<HttpTask> task;
        HttpCompletion completion;
        HttpRequest request;
        QSslConfiguration ssl;
        // Hops followed so far, compared with kMaximumRedirects.
        int redirects;
    };

    void send(Pending pending) {
        // Made on the first send, which runs on the worker thread, so the manager lives there as
        // the worker's child.
        if (manager_ == nullptr) {
            manager_ = new QNetworkAccessManager(this);
        }
        const HttpRequest &request = pending.request;
        QNetworkRequest qtRequest(request.url);
        for (const auto &[name, value] : request.headers) {
            qtRequest.setRawHeader(name, value);
        }
        // The milliseconds count is passed on directly: the default 60 s gives 60000.
        qtRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
        // Redirects are followed in finish(): Qt's own following loses the
        // body now and then when it sends it again.
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
        qtRequest.setSslConfiguration(pending.ssl);

        // sendCustomRequest takes any verb, so the method bytes are sent exactly as given.
        QNetworkReply *reply = manager_->sendCustomRequest(qtRequest, request.method, request.body);
        pending_.emplace(reply, std::move(pending));
        // finish looks the reply up in pending_ and ignores any reply that is no longer there.
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    }

    // Follows a redirect, never from HTTPS to plain HTTP. False when the
    // reply is no redirect to follow; `error` is set when it is one that must
    // not be followed.
    bool followRedirect(QNetworkReply &reply, Pending &pending, int status,
                        std::optional<HttpError> &error) {
        const QByteArray location = reply.rawHeader("Location");
        // A redirect status without a Location field is not followed and is reported as an
        // ordinary response.
        if (!isRedirect(status) || location.isEmpty()) {
            return false;
        }
        const QByteArray &method = pending.request.method;
        // A relative Location such as "/next" resolves against the address that answered.
        const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
        if (pending.redirects >= kMaximumRedirects) {
            error = describeError(method, reply.url(), QNetworkReply::TooManyRedirectsError,
                                  QStringLiteral("Too many redirects"));
            // Returning false with error set makes finish report the error instead of the 3xx
            // response's body.
            return false;
        }
        if (reply.url().scheme() == QLatin1String("https") &&
            target.scheme() != QLatin1String("https")) {
            error = describeError(
                method, reply.url(), QNetworkReply::InsecureRedirectError,
                QStringLiteral("Insecure redirect to %1").arg(target.toDisplayString()));
            return false;
        }
        // pending is moved out here, so after true finish returns at once without touching it.
        Pending next = std::move(pending);
        next.request = redirectedRequest(next.request, status, target);
        ++next.redirects;
        send(std::move(next));
        return true;
    }

    void finish(QNetworkReply *reply) {
        auto found = pending_.find(reply);
        if (found == pending_.end()) {
            return;
        }
        // The entry is taken out of the map first, so a redirect's send only adds the new reply
        // and nothing of this one is left behind.
        Pending pending = std::move(found->second);
        pending_.erase(found);
        // deleteLater rather than delete, because the reply is still read below while its finished
        // signal is being handled.
        reply->deleteLater();

        std::optional<HttpResponse> response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer arrived (refused, timed out, TLS failure), so
        // response stays empty.
        if (status.isValid()) {
            response = HttpResponse{status.toInt(), {}};
            for (const auto &field : reply->rawHeaderPairs()) {
                response->headers.push_back(field);
            }
        }
        std::optional<HttpError> error;
        const QNetworkReply::NetworkError code = reply->error();
        // A 404 brings ContentNotFoundError together with a status, so it is no error and its body
        // is read; a refused connection has no status and becomes an error. followRedirect may set
        // error while returning false, and that error then reaches the completion.
        if (code != QNetworkReply::NoError && !(response && isStatusError(code))) {
            error = describeError(*reply, pending.request.method);
        } else if (response && followRedirect(*reply, pending, response->statusCode, error)) {
            return;
        }
        std::optional<QByteArray> body;
        if (!error) {
            // Read only without an error, so a 500 response still delivers its body.
            body = reply->readAll();
        }
        // The completion runs before markFinished, so wait returns only after the completion has
        // returned.
        pending.completion(std::move(body), std::move(response), std::move(error));
        pending.task->markFinished();
    }

    QNetworkAccessManager *manager_ = nullptr;
    // One entry per request in flight, moved to a new reply key at each redirect.
    std::unordered_map<QNetworkReply *, Pending> pending_;
};

HttpClient::HttpClient() : worker_(new Worker) {
    sslConfiguration_ = QSslConfiguration::defaultConfiguration();
    // Verification is forced on even if the default configuration turns it off, as
    // setSslConfiguration also does.
    sslConfiguration_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    thread_.setObjectName(QStringLiteral("HttpClient"));
    // Moved before the thread starts, so every queued call runs there; the worker has no parent,
    // and shutDown deletes it.
    worker_->moveToThread(&thread_);
    thread_.start();
}

HttpClient::~HttpClient() {
    shutDown();
}

HttpClient &HttpClient::shared() {
    static HttpClient client;
    // Function-local statics are initialised once, so the post routine is added only on the first
    // call.
    static const bool registered = [] {
        // Stop the thread while Qt is still whole, as the application object
        // is destroyed; a request still running then is dropped, since the
        // process is ending anyway.
        qAddPostRoutine([] { shared().shutDown(); });
        return true;
    }();
    (void)registered;
    return client;
}

void HttpClient::setSslConfiguration(const QSslConfiguration &configuration) {
    std::lock_guard lock(mutex_);
    sslConfiguration_ = configuration;
    sslConfiguration_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpCompletion completion) {
    std::lock_guard lock(mutex_);
    // After shutDown the worker is gone, so nothing is queued and null tells the caller that
    // nothing was sent.
    if (shutDown_) {
        return nullptr;
    }
    auto task = std::make_shared<HttpTask>();
    // The request, completion and a copy of the TLS settings taken under the lock travel inside
    // the queued call, so a later setSslConfiguration does not change this request.
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, task, request = std::move(request), ssl = sslConfiguration_,
         completion = std::move(completion)] { worker->begin(task, request, ssl, completion); },
        Qt::QueuedConnection);
    return task;
}

void HttpClient::shutDown() {
    {
        // start checks this flag and queues its call under the same mutex, so no begin can be
        // queued after the dropAll below.
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return;
        }
        shutDown_ = true;
    }
    // Requests posted before this point are begun first, then dropped.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->dropAll(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    // Deleted only after the thread has stopped, so no queued call can still reach it.
    delete worker_;
    worker_ = nullptr;
}

} // namespace platform
