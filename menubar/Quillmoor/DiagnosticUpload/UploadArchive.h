// The upload of a diagnostic archive: one multipart/form-data POST with the
// archive and the client identifier, and the logging of its answer.
#pragma once

#include "HttpClient.h"
#include "ReportingService.h"

#include <filesystem>
#include <memory>
#include <string>

namespace diagnostic_upload {

// Reads the archive at `uploadUrl` (its local file path, named as in
// DiagnosticUpload) whole, starts its upload and returns the task at once;
// none when nothing was sent (no valid address, or the archive cannot be
// read). `reportID` shapes the address in remote mode only.
std::shared_ptr<network::HttpTask> uploadArchive(const ReportingService &service,
                                                 const std::filesystem::path &uploadUrl,
                                                 bool isRemoteDiagnostic,
                                                 const std::string &reportID);

// Logs the upload's answer (status line, header lines, body) and, in remote
// mode, sends the run-status report that closes the run.
void uploadCompletion(const ReportingService &service, bool isRemoteDiagnostic,
                      const std::string &reportID, const network::HttpOutcome &outcome);

} // namespace diagnostic_upload
