// The window's services in the application: the real run, upload, Downloads
// folder and file manager.
#include "DiagnosticReportGenerator.h"
#include "DiagnosticRunDefaults.h"
#include "DiagnosticToolWindowController.h"
#include "DiagnosticUpload.h"

#include <QDesktopServices>
#include <QFile>

DiagnosticToolWindowController::Services DiagnosticToolWindowController::Services::system() {
    return {
        [](bool isRemoteDiagnostic, const QString &reason, const QString &reportID) {
            return GenerateDiagnosticReport(isRemoteDiagnostic, reason, reportID);
        },
        [](const QUrl &uploadUrl, bool isRemoteDiagnostic, const QString &reportID) {
            // The HTTP client keeps the task until it ends.
            diagnostic_upload::DiagnosticUpload(uploadUrl.toLocalFile().toStdString(),
                                                isRemoteDiagnostic, reportID.toStdString());
        },
        [] {
            return QFile::decodeName(QByteArray::fromStdString(
                diagnostic_report::userDownloadsFolder().value_or(std::string())));
        },
        [](const QUrl &folder) { QDesktopServices::openUrl(folder); },
    };
}
