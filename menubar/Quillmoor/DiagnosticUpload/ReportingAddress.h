// The reporting service's addresses. A report identifier goes into them as
// one percent-encoded path segment or query value, so that whatever it holds
// it can never point a request at another path or add parameters; an
// identifier made of letters, digits, "-", ".", "_" and "~" goes in as it is.
#pragma once

#include <QUrl>

#include <optional>
#include <string>

namespace diagnostic_upload {

// The base address, "/v1/rc_diagnostic_reports/upload" and, in remote mode,
// "?rc_diagnostic_report_id=" with the report identifier. None when that is
// not a valid address.
std::optional<QUrl> uploadAddress(const std::string &baseUrl, bool isRemoteDiagnostic,
                                  const std::string &reportID);

// The base address, "/v1/rc_diagnostic_reports/" and the report identifier.
// None when that is not a valid address, or the identifier is "." or "..",
// which would name another path.
std::optional<QUrl> reportAddress(const std::string &baseUrl, const std::string &reportID);

} // namespace diagnostic_upload
