/*
 * Builds the run environment the application uses and starts a run with it. The paths, Downloads
 * lookup and timestamp keep the struct's defaults, and the four hooks are bound to the upload
 * module and the status model. A new environment is built on every call.
 */
#include "DiagnosticRunDefaults.h"

#include "DiagnosticReportGenerator.h"
#include "DiagnosticUpload.h"
#include "SystemStatus.h"

namespace {

// The run's defaults with the four hooks bound.
diagnostic_report::DiagnosticRunEnvironment defaultDiagnosticRunEnvironment() {
    diagnostic_report::DiagnosticRunEnvironment environment;
    environment.clientIdentifier = diagnostic_upload::currentClientId;
    // Each call builds and updates a new SystemStatus, so the host name is read afresh on every
    // call.
    environment.statusHostname = [] {
        SystemStatus status;
        status.update();
        return status.hostname;
    };
    environment.reportStatus = [](const QString &reportID, const QString &status,
                                  const QString &error) {
        // toStdString converts each QString to UTF-8 for the upload module.
        diagnostic_upload::DiagnosticReportStatus(reportID.toStdString(), status.toStdString(),
                                                  error.toStdString());
    };
    environment.startUpload = [](const QUrl &archive, bool isRemoteDiagnostic,
                                 const QString &reportID) {
        // The HTTP client keeps the task until it ends.
        diagnostic_upload::DiagnosticUpload(archive.toLocalFile().toStdString(), isRemoteDiagnostic,
                                            reportID.toStdString());
    };
    return environment;
}

} // namespace

std::optional<QUrl> GenerateDiagnosticReport(bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID) {
    return diagnostic_report::GenerateDiagnosticReport(defaultDiagnosticRunEnvironment(),
                                                       isRemoteDiagnostic, reason, reportID);
}
