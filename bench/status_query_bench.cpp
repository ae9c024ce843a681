// The status query against a local responder, beside a bare exchange of the
// same 33-byte query over loopback, to show what reading the info files,
// building the query, parsing the reply and encoding the record add.
#include "dns_message.h"
#include "dns_wire.h"
#include "fake_dns_daemon.h"
#include "info_file.h"
#include "status_query.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Responder {
    testsupport::FakeDnsDaemon daemon{[](std::string_view query) {
        auto reply = testsupport::DnsReply::to(query);
        reply.answers = {testsupport::txtRecord(
            {"Version=2.4.1", "Hostname=workstation.example", "LastApiSync=2024-05-06T07:08:09Z",
             "IsRunning=true", "IsEncrypted=true", "AllowRemoteDiagnostics=false",
             "AllowSharingDiagnostics=true"})};
        return std::vector<std::string>{reply.wire()};
    }};
    testsupport::TempDir dir;
    brevanelib::PathPair infoPaths{(dir / "Vornquist Agent/daemon.info").string(),
                                   (dir / "Brevane/daemon.info").string()};

    Responder() {
        testsupport::writeFile(infoPaths[0], "Address=" + daemon.address() +
                                                 "\nVersion=2.4.0\nHostname=workstation\n"
                                                 "LastUpdate=2024-05-06T07:00:00Z\n"
                                                 "AllowRemoteDiagnostics=false\n"
                                                 "AllowSharingDiagnostics=true\n");
        testsupport::writeFile(infoPaths[1], "Version=2.4.1\n");
    }
};

Responder &responder() {
    static Responder instance;
    return instance;
}

int connectedSocket() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(responder().daemon.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::abort();
    }
    return fd;
}

void exchangeOnce(int fd, const std::vector<std::uint8_t> &query) {
    char reply[512];
    if (::send(fd, query.data(), query.size(), 0) != static_cast<ssize_t>(query.size()) ||
        ::recv(fd, reply, sizeof reply, 0) <= 0) {
        std::abort();
    }
}

void BM_TrayIconStatus(benchmark::State &state) {
    const auto &paths = responder().infoPaths;
    for (auto _ : state) {
        const std::string record = brevanelib::trayIconStatusInner(paths);
        if (record.find(R"("error":"")") == std::string::npos) {
            state.SkipWithError(record.c_str());
            break;
        }
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_TrayIconStatus)->UseRealTime();

// The share of the info files in the call above.
void BM_ReadInfoFiles(benchmark::State &state) {
    const auto &paths = responder().infoPaths;
    for (auto _ : state) {
        benchmark::DoNotOptimize(brevanelib::readConfigurationFromFile(paths));
    }
}
BENCHMARK(BM_ReadInfoFiles);

// The same query and reply over one socket connected once.
void BM_BareExchange(benchmark::State &state) {
    const auto query = brevanelib::buildStatusQuery(0x4242);
    const int fd = connectedSocket();
    for (auto _ : state) {
        exchangeOnce(fd, query);
    }
    ::close(fd);
}
BENCHMARK(BM_BareExchange)->UseRealTime();

// As above with a socket of its own for every exchange, as each status call has.
void BM_BareExchangeNewSocket(benchmark::State &state) {
    const auto query = brevanelib::buildStatusQuery(0x4242);
    for (auto _ : state) {
        const int fd = connectedSocket();
        exchangeOnce(fd, query);
        ::close(fd);
    }
}
BENCHMARK(BM_BareExchangeNewSocket)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
