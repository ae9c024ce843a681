/*
 * Connects the upload and the run-status reports to the application: each call builds a reporting
 * service from the compiled-in base address, the status library's client identifier, standard
 * output and the shared HTTP client, then hands it on.
 */
#include "DiagnosticUpload.h"

#include "ReportingService.h"
#include "RunStatusReport.h"
#include "UploadArchive.h"
#include "brevanelib.h"

namespace diagnostic_upload {

namespace {

ReportingService standardService() {
    return ReportingService{QUILLMOOR_REPORTING_BASE_URL, &clientID, standardOutputPrinter(),
                            &network::HttpClient::shared()};
}

} // namespace

std::shared_ptr<network::HttpTask> DiagnosticUpload(const std::filesystem::path &uploadUrl,
                                                    bool isRemoteDiagnostic,
                                                    const std::string &reportID) {
    return uploadArchive(standardService(), uploadUrl, isRemoteDiagnostic, reportID);
}

void DiagnosticReportStatus(const std::string &reportID, const std::string &status,
                            const std::string &error) {
    sendRunStatusReport(standardService(), reportID, status, error);
}

// The identifier is read anew from the status library on each call.
std::string currentClientId() {
    return copyClientId(&clientID);
}

} // namespace diagnostic_upload
