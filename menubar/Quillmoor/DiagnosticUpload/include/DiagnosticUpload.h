// Upload of a diagnostic archive to the reporting service, and the run-status
// reports of remote diagnostic runs. Both use the build-time address of the
// service, the status library's client identifier, standard output for their
// log lines and the application's shared HTTP client.
#pragma once

#include "HttpClient.h"

#include <filesystem>
#include <memory>
#include <string>

namespace diagnostic_upload {

// Starts the upload of the archive at `uploadUrl` and returns its task at
// once (callers may drop it); none when nothing was sent. In remote mode the
// report identifier goes into the address, and the upload's end is reported
// to the service. Call it on the main thread; the answer is logged from the
// HTTP client's thread. `uploadUrl` keeps the name the rest of the system
// knows it by, but holds the archive's local file path, not a URL.
std::shared_ptr<network::HttpTask> DiagnosticUpload(const std::filesystem::path &uploadUrl,
                                                    bool isRemoteDiagnostic,
                                                    const std::string &reportID);

// Starts one run-status report for `reportID`: `status` when `error` is empty,
// else `error`. Returns at once; the answer is logged from the HTTP client's
// thread.
void DiagnosticReportStatus(const std::string &reportID, const std::string &status,
                            const std::string &error);

// The client identifier that the upload and the reports send, asked of the
// status library at this moment, as UTF-8 text.
std::string currentClientId();

} // namespace diagnostic_upload
