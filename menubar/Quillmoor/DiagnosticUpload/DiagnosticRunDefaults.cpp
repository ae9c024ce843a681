// The production side of a diagnostic run: the status library, the status
// model and the reporting service. Built with the application, which links
// all three.
#include "DiagnosticReportGenerator.h"

#include "DiagnosticUpload.h"
#include "ReportingService.h"
#include "SystemStatus.h"
#include "brevanelib.h"

DiagnosticRunEnvironment defaultDiagnosticRunEnvironment() {
    DiagnosticRunEnvironment environment;
    environment.clientIdentifier = [] { return diagnostics::copyClientId(clientID); };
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

std::optional<QUrl> GenerateDiagnosticReport(bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID) {
    return GenerateDiagnosticReport(defaultDiagnosticRunEnvironment(), isRemoteDiagnostic, reason,
                                    reportID);
}
