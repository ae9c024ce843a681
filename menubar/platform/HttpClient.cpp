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

HttpError describeError(const QNetworkReply &reply, const QByteArray &method) {
    const QNetworkReply::NetworkError code = reply.error();
    // The transfer time-out is the only cancellation: shutting down drops
    // requests without asking for their outcome.
    const QString text = code == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("The request timed out.")
                             : reply.errorString();
    const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    HttpError error;
    error.localizedDescription = text.toStdString();
    error.fullDescription =
        QStringLiteral("%1 %2 failed: %3 (%4): %5")
            .arg(QString::fromLatin1(method), reply.request().url().toDisplayString(),
                 QString::fromLatin1(kind ? kind : "UnknownNetworkError"), QString::number(code),
                 text)
            .toStdString();
    return error;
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

// Lives on the client's thread and owns everything Qt needs there.
class HttpClient::Worker : public QObject {
public:
    void begin(const std::shared_ptr<HttpTask> &task, const HttpRequest &request,
               const QSslConfiguration &ssl, const HttpCompletion &completion) {
        if (manager_ == nullptr) {
            manager_ = new QNetworkAccessManager(this);
        }
        QNetworkRequest qtRequest(request.url);
        for (const auto &[name, value] : request.headers) {
            qtRequest.setRawHeader(name, value);
        }
        qtRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
        // Follow redirects as browsers do, but never from HTTPS to plain HTTP.
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::NoLessSafeRedirectPolicy);
        qtRequest.setSslConfiguration(ssl);

        QNetworkReply *reply = manager_->sendCustomRequest(qtRequest, request.method, request.body);
        pending_.emplace(reply, Pending{task, completion, request.method});
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    }

    // Drops every running request without calling its completion.
    void dropAll() {
        for (auto &[reply, pending] : pending_) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
            pending.task->markFinished();
        }
        pending_.clear();
        delete manager_;
        manager_ = nullptr;
    }

private:
    struct Pending {
        std::shared_ptr<HttpTask> task;
        HttpCompletion completion;
        QByteArray method;
    };

    void finish(QNetworkReply *reply) {
        auto found = pending_.find(reply);
        if (found == pending_.end()) {
            return;
        }
        Pending pending = std::move(found->second);
        pending_.erase(found);
        reply->deleteLater();

        std::optional<HttpResponse> response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            response = HttpResponse{status.toInt(), {}};
            for (const auto &field : reply->rawHeaderPairs()) {
                response->headers.push_back(field);
            }
        }
        std::optional<HttpError> error;
        const QNetworkReply::NetworkError code = reply->error();
        if (code != QNetworkReply::NoError && !(response && isStatusError(code))) {
            error = describeError(*reply, pending.method);
        }
        std::optional<QByteArray> body;
        if (!error) {
            body = reply->readAll();
        }
        pending.completion(std::move(body), std::move(response), std::move(error));
        pending.task->markFinished();
    }

    QNetworkAccessManager *manager_ = nullptr;
    std::unordered_map<QNetworkReply *, Pending> pending_;
};

HttpClient::HttpClient() : worker_(new Worker) {
    sslConfiguration_ = QSslConfiguration::defaultConfiguration();
    sslConfiguration_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    thread_.setObjectName(QStringLiteral("HttpClient"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

HttpClient::~HttpClient() {
    shutDown();
}

HttpClient &HttpClient::shared() {
    static HttpClient client;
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
    if (shutDown_) {
        return nullptr;
    }
    auto task = std::make_shared<HttpTask>();
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, task, request = std::move(request), ssl = sslConfiguration_,
         completion = std::move(completion)] { worker->begin(task, request, ssl, completion); },
        Qt::QueuedConnection);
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
    // Requests posted before this point are begun first, then dropped.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->dropAll(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
    worker_ = nullptr;
}

} // namespace platform
