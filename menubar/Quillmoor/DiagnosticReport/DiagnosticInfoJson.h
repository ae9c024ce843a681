// The diagnostic info record and its JSON text.
#pragma once

#include <QString>

#include <string>

namespace diagnostic_report {

struct DiagnosticInfo {
    QString reason;
    QString clientId;
    QString hostname;
    QString username;
    QString timestamp;
};

// The record as one compact JSON object of five strings in a fixed member
// order, in the form the reporting side reads: a solidus as "\/", characters
// outside ASCII as their UTF-8 bytes, control characters escaped.
std::string serializeDiagnosticInfo(const DiagnosticInfo &info);

} // namespace diagnostic_report
