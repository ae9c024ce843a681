// The smallest tray program that has uploaded one archive through the
// application's shared HTTP client and logged the answer to standard output
// as the application does: what an upload leaves behind in the tray once it
// has ended (tray_idle.sh).
// Usage: tray_after_upload ICON BASE_URL AUTHORITY_PEM ARCHIVE
#include "HttpClient.h"
#include "UploadArchive.h"
#include "minimal_tray.h"

#include <cstring>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 5) {
        return 2;
    }
    const MinimalTray tray(QString::fromLocal8Bit(argv[1]));
    network::HttpClient &http = network::HttpClient::shared();
    http.setTrustedAuthorities(argv[3]);
    const diagnostic_upload::ReportingService service{
        argv[2], [] { return strdup("bench-client"); }, diagnostic_upload::standardOutputPrinter(),
        &http};
    if (!diagnostic_upload::uploadArchive(service, argv[4], false, "")) {
        return 1;
    }
    return QApplication::exec();
}
