/*
 * Sends a remote run's status to the reporting service as a PATCH with a small JSON body, and logs
 * the answer once the HTTP client finishes. The address is checked first; then the client
 * identifier is read, the body built and the request started, and the completion callback holds
 * its own copy of the printer.
 */
#include "RunStatusReport.h"

#include "JsonText.h"
#include "ReportingAddress.h"
#include "Utf8Text.h"

#include <chrono>

namespace diagnostic_upload {

std::string runStatusBody(const std::string &clientId, const std::string &status,
                          const std::string &error) {
    using text::jsonStringEscapingSolidus;
    // With an error only the message is sent; the client identifier and the status are left out.
    if (!error.empty()) {
        return "{\"error_message\":" + jsonStringEscapingSolidus(error) + "}";
    }
    return "{\"rc_diagnostic_report\":{\"user_agent_id\":" + jsonStringEscapingSolidus(clientId) +
           ",\"status\":" + jsonStringEscapingSolidus(status) + "}}";
}

std::shared_ptr<network::HttpTask> sendRunStatusReport(const ReportingService &service,
                                                       const std::string &reportID,
                                                       const std::string &status,
                                                       const std::string &error) {
    const std::optional<QUrl> address = reportAddress(service.baseUrl, reportID);
    if (!address) {
        return nullptr;
    }
    // Read only once the address is known to be valid, so no identifier is fetched for a request
    // that is never sent.
    const std::string clientId = copyClientId(service.clientId);
    const std::string body = runStatusBody(clientId, status, error);

    network::HttpRequest request;
    request.url = *address;
    request.method = "PATCH";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    request.timeout = std::chrono::seconds(60);
    // service.http is used without a check and must be set.
    return service.http->start(std::move(request),
                               [print = service.print](const network::HttpOutcome &outcome) {
                                   reportCompletion(print, outcome);
                               });
}

void reportCompletion(const Printer &print, const network::HttpOutcome &outcome) {
    if (!outcome.body) {
        print.line(outcome.body.failure().fullDescription);
        return;
    }
    const std::string_view answer(outcome.body->constData(),
                                  static_cast<std::size_t>(outcome.body->size()));
    // A body that is not valid UTF-8 is logged as an empty line instead.
    if (text::isValidUtf8(answer)) {
        // Already text: the repair leaves it as it is, and writes it in pieces.
        print.repairedLine(answer);
    } else {
        print.line("");
    }
}

} // namespace diagnostic_upload
