#include "DiagnosticUpload.h"

#include "ReportingService.h"
#include "RunStatusReport.h"
#include "UploadArchive.h"
#include "brevanelib.h"

namespace {

diagnostics::ReportingService standardService() {
    return diagnostics::ReportingService{QUILLMOOR_REPORTING_BASE_URL, &clientID,
                                         diagnostics::standardOutputPrinter(),
                                         &platform::HttpClient::shared()};
}

} // namespace

std::shared_ptr<platform::HttpTask> DiagnosticUpload(const std::filesystem::path &uploadUrl,
                                                     bool isRemoteDiagnostic,
                                                     const std::string &reportID) {
    return diagnostics::uploadArchive(standardService(), uploadUrl, isRemoteDiagnostic, reportID);
}

void DiagnosticReportStatus(const std::string &reportID, const std::string &status,
                            const std::string &error) {
    diagnostics::sendRunStatusReport(standardService(), reportID, status, error);
}

std::string diagnostics::currentClientId() {
    return copyClientId(&clientID);
}
