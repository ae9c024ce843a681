// Uploads one archive the way the application does, logs the answer to
// standard output as the application does, and waits for the answer. Then
// reports on standard error how much memory the process still holds.
// Usage: upload_bench_client BASE_URL AUTHORITY_PEM ARCHIVE
// The HTTP client trusts only the certificate authority in AUTHORITY_PEM.
#include "HttpClient.h"
#include "UploadArchive.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// VmRSS of this process in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: upload_bench_client BASE_URL AUTHORITY_PEM ARCHIVE\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    network::HttpClient client;
    client.setTrustedAuthorities(argv[2]);

    const diagnostic_upload::ReportingService service{
        argv[1], [] { return strdup("bench-client"); }, diagnostic_upload::standardOutputPrinter(),
        &client};
    auto task = diagnostic_upload::uploadArchive(service, argv[3], false, "");
    if (!task || !task->wait(std::chrono::minutes(10))) {
        std::fputs("upload did not complete\n", stderr);
        return 1;
    }
    std::fprintf(stderr, "resident after the answer: %ld KiB\n", residentKiB());
    return 0;
}
