#include "UploadArchive.h"

#include "MultipartForm.h"
#include "OptionalText.h"
#include "ReportingAddress.h"
#include "RunStatusReport.h"
#include "Utf8Text.h"

#include <QFile>

#include <chrono>
#include <string_view>

namespace diagnostics {

namespace {

std::string_view bytesOf(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Header values are UTF-8 when they are well-formed as such, else ISO 8859-1.
std::string headerText(const QByteArray &value) {
    if (platform::isValidUtf8(bytesOf(value))) {
        return value.toStdString();
    }
    return QString::fromLatin1(value).toStdString();
}

// The whole file, or none with the reason in `failure`.
std::optional<QByteArray> readArchive(const std::filesystem::path &path, std::string &failure) {
    QFile file(QFile::decodeName(path.c_str()));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray content = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            return content;
        }
    }
    failure = file.errorString().toStdString();
    return std::nullopt;
}

} // namespace

std::shared_ptr<platform::HttpTask> uploadArchive(const ReportingService &service,
                                                  const std::filesystem::path &uploadUrl,
                                                  bool isRemoteDiagnostic,
                                                  const std::string &reportID) {
    const std::optional<QUrl> address =
        uploadAddress(service.baseUrl, isRemoteDiagnostic, reportID);
    if (!address) {
        return nullptr;
    }

    platform::HttpRequest request;
    request.url = *address;
    request.method = "POST";
    request.timeout = std::chrono::seconds(60);
    {
        // The archive and the form live only until the body is built, so that
        // at most two copies of the archive are in memory.
        std::string failure;
        const std::optional<QByteArray> archive = readArchive(uploadUrl, failure);
        if (!archive) {
            if (isRemoteDiagnostic) {
                sendRunStatusReport(service, reportID, "",
                                    "Unable to read the diagnostic archive: " + failure);
            }
            return nullptr;
        }
        const std::string clientId = copyClientId(service);

        platform::MultipartForm form;
        form.addFilePart(
            "file", QByteArray::fromStdString(platform::repairUtf8(uploadUrl.filename().string())),
            "application/octet-stream", *archive);
        form.addTextPart("user_agent_id", QByteArray::fromStdString(clientId));
        request.headers = {{"Content-Type", form.contentType()}};
        request.body = form.body();
    }

    return service.http->start(
        std::move(request),
        [service, isRemoteDiagnostic, reportID](std::optional<QByteArray> body,
                                                std::optional<platform::HttpResponse> response,
                                                std::optional<platform::HttpError> error) {
            uploadCompletion(service, isRemoteDiagnostic, reportID, body, response, error);
        });
}

void uploadCompletion(const ReportingService &service, bool isRemoteDiagnostic,
                      const std::string &reportID, const std::optional<QByteArray> &body,
                      const std::optional<platform::HttpResponse> &response,
                      const std::optional<platform::HttpError> &error) {
    if (response) {
        service.print("statusCode = " + std::to_string(response->statusCode));
        for (const auto &[name, value] : response->headers) {
            if (!platform::isValidUtf8(bytesOf(name))) {
                continue;
            }
            service.print(name.toStdString() + " = " + optionalTextForm(headerText(value)));
        }
    }
    if (!error && body && !body->isEmpty()) {
        service.print(platform::repairUtf8(bytesOf(*body)));
        if (isRemoteDiagnostic) {
            sendRunStatusReport(service, reportID, "shared", "");
        }
        return;
    }
    if (!isRemoteDiagnostic) {
        return;
    }
    if (error) {
        sendRunStatusReport(service, reportID, "", error->localizedDescription);
    } else {
        // The service answered without a body: not a successful upload, and
        // without a report the service would wait for this run for ever.
        sendRunStatusReport(service, reportID, "",
                            "The reporting service answered the upload with an empty body.");
    }
}

} // namespace diagnostics
