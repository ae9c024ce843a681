/*
 * Builds and sends the upload of a diagnostic archive, then logs and reports its answer.
 * uploadArchive resolves the address, reads the archive into a multipart body, adds the client
 * identifier and starts a 60-second POST on the service's HTTP client. The completion callback
 * keeps its own copies of the service, mode and report identifier and passes the outcome to
 * uploadCompletion. In remote mode a failed read and every answer each lead to one run-status
 * report: "shared" for a non-empty body, otherwise an error text.
 */
#include "UploadArchive.h"

#include "MultipartForm.h"
#include "OptionalText.h"
#include "ReportingAddress.h"
#include "RunStatusReport.h"
#include "Utf8Text.h"

#include <QFile>

#include <chrono>
#include <string_view>

namespace diagnostic_upload {

namespace {

// Views the array's bytes without copying them, so the view is valid only while `bytes` lives
// unchanged.
std::string_view bytesOf(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Header values are UTF-8 when they are well-formed as such, else ISO 8859-1.
std::string headerText(const QByteArray &value) {
    // Example: the bytes C3 A9 are valid UTF-8 and stay "é"; a lone E9 is not, so it is read as
    // Latin-1 and comes out as the same "é" encoded in UTF-8.
    if (text::isValidUtf8(bytesOf(value))) {
        return value.toStdString();
    }
    return QString::fromLatin1(value).toStdString();
}

} // namespace

std::shared_ptr<network::HttpTask> uploadArchive(const ReportingService &service,
                                                 const std::filesystem::path &uploadUrl,
                                                 bool isRemoteDiagnostic,
                                                 const std::string &reportID) {
    // Without an address nothing is read or sent, and, unlike a read failure, no run-status report
    // goes out.
    const std::optional<QUrl> address =
        uploadAddress(service.baseUrl, isRemoteDiagnostic, reportID);
    if (!address) {
        return nullptr;
    }

    // The archive goes straight from the file into the body, the one buffer
    // that holds it; the file is read whole before this returns, and only then
    // is the client identifier fetched.
    network::MultipartForm form;
    // decodeName turns the path's native bytes into a QString, so QFile opens the file the path
    // names.
    QFile file(QFile::decodeName(uploadUrl.c_str()));
    // Both branches give a Result: addFilePart's own outcome when the file opened, else a failure
    // carrying Qt's open error. The part's file name is passed through repairUtf8 first.
    const common::Result<void> read =
        file.open(QIODevice::ReadOnly)
            ? form.addFilePart(
                  "file",
                  QByteArray::fromStdString(text::repairUtf8(uploadUrl.filename().string())),
                  "application/octet-stream", file)
            : common::Failure{file.errorString().toStdString()};
    if (!read) {
        // In remote mode the status is left empty, so the service receives the read error as the
        // run's outcome.
        if (isRemoteDiagnostic) {
            sendRunStatusReport(service, reportID, "",
                                "Unable to read the diagnostic archive: " +
                                    read.failure().description);
        }
        return nullptr;
    }
    // Closed here, before the client identifier is fetched, as the comment above requires.
    file.close();
    form.addTextPart("user_agent_id", QByteArray::fromStdString(copyClientId(service.clientId)));

    // The body is moved out of the form only after its last part has been added.
    network::HttpRequest request{*address,
                                 "POST",
                                 {{"Content-Type", form.contentType()}},
                                 form.takeBody(),
                                 std::chrono::seconds(60)};
    // Captures are copies, because this function's reference arguments need not outlive the
    // request.
    return service.http->start(std::move(request), [service, isRemoteDiagnostic,
                                                    reportID](const network::HttpOutcome &outcome) {
        uploadCompletion(service, isRemoteDiagnostic, reportID, outcome);
    });
}

void uploadCompletion(const ReportingService &service, bool isRemoteDiagnostic,
                      const std::string &reportID, const network::HttpOutcome &outcome) {
    // Status and headers are logged only when a response arrived; header names that are not valid
    // UTF-8 are skipped, while values go through headerText.
    if (const auto &response = outcome.response) {
        service.print.line("statusCode = " + std::to_string(response->statusCode));
        for (const auto &[name, value] : response->headers) {
            if (!text::isValidUtf8(bytesOf(name))) {
                continue;
            }
            service.print.line(name.toStdString() + " = " + optionalTextForm(headerText(value)));
        }
    }
    // A non-empty body counts as success: it is logged and, in remote mode, reported as "shared".
    if (outcome.body && !outcome.body->isEmpty()) {
        service.print.repairedLine(bytesOf(*outcome.body));
        if (isRemoteDiagnostic) {
            sendRunStatusReport(service, reportID, "shared", "");
        }
        return;
    }
    // Local uploads report nothing further; a failed or empty answer ends with the log lines
    // above.
    if (!isRemoteDiagnostic) {
        return;
    }
    // A body that holds a failure passes its localized description on as the run's error.
    if (!outcome.body) {
        sendRunStatusReport(service, reportID, "", outcome.body.failure().localizedDescription);
    } else {
        // The service answered without a body: not a successful upload, and
        // without a report the service would wait for this run for ever.
        sendRunStatusReport(service, reportID, "",
                            "The reporting service answered the upload with an empty body.");
    }
}

} // namespace diagnostic_upload
