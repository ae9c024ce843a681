#include "DiagnosticRunDefaults.h"

#include "DiagnosticReportGenerator.h"
#include "DiagnosticUpload.h"
#include "SystemStatus.h"

namespace {

// The run's defaults with the four hooks bound.
DiagnosticRunEnvironment defaultDiagnosticRunEnvironment() {
    DiagnosticRunEnvironment environment;
    environment.clientIdentifier = diagnostics::currentClientId;
    environment.statusHostname = [] {
        SystemStatus status;
        status.update();
        return status.hostname;
    };
    environment.reportStatus = [](const QString &reportID, const QString &status,
                                  const QString &error) {
        DiagnosticReportStatus(reportID.toStdString(), status.toStdString(), error.toStdString());
    };
    environment.startUpload = [](const QUrl &archive, bool isRemoteDiagnostic,
                                 const QString &reportID) {
        // The HTTP client keeps the task until it ends.
        DiagnosticUpload(archive.toLocalFile().toStdString(), isRemoteDiagnostic,
                         reportID.toStdString());
    };
    return environment;
}

} // namespace

std::optional<QUrl> GenerateDiagnosticReport(bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID) {
    return GenerateDiagnosticReport(defaultDiagnosticRunEnvironment(), isRemoteDiagnostic, reason,
                                    reportID);
}
