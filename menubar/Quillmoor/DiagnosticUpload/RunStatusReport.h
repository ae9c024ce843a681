// Run-status reports of remote diagnostic runs: one PATCH with a small JSON
// body per report, and the logging of its answer.
#pragma once

#include "HttpClient.h"
#include "ReportingService.h"

#include <memory>
#include <string>

namespace diagnostic_upload {

// The report's JSON body: {"rc_diagnostic_report":{"user_agent_id":…,
// "status":…}} when `error` is empty, else {"error_message":…}.
std::string runStatusBody(const std::string &clientId, const std::string &status,
                          const std::string &error);

// Sends one report for `reportID` and returns its task at once; none when the
// identifier gives no valid address (nothing is sent then).
std::shared_ptr<network::HttpTask> sendRunStatusReport(const ReportingService &service,
                                                       const std::string &reportID,
                                                       const std::string &status,
                                                       const std::string &error);

// Logs a report's outcome: the error's full description, else the body when
// it is valid UTF-8 (an empty line when it is not).
void reportCompletion(const Printer &print, const network::HttpOutcome &outcome);

} // namespace diagnostic_upload
