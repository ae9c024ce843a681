// Uploads one archive the way the application does and waits for the answer.
// Usage: upload_bench_client BASE_URL AUTHORITY_PEM ARCHIVE
// The HTTP client trusts only the certificate authority in AUTHORITY_PEM.
#include "HttpClient.h"
#include "UploadArchive.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: upload_bench_client BASE_URL AUTHORITY_PEM ARCHIVE\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    platform::HttpClient client;
    client.setTrustedAuthorities(argv[2]);

    const diagnostics::ReportingService service{argv[1], [] { return strdup("bench-client"); },
                                                [](std::string_view text) {
                                                    std::fprintf(stderr, "%.*s\n", int(text.size()),
                                                                 text.data());
                                                },
                                                &client};
    auto task = diagnostics::uploadArchive(service, argv[3], false, "");
    if (!task || !task->wait(std::chrono::minutes(10))) {
        std::fputs("upload did not complete\n", stderr);
        return 1;
    }
    return 0;
}
