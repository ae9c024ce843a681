#include "status_query.h"

#include "dns_message.h"
#include "info_file.h"
#include "status_record.h"
#include "udp_exchange.h"

namespace brevanelib {

namespace {

constexpr char kDefaultServer[] = "127.0.0.1:53";
constexpr char kInfoFileName[] = "daemon.info";

// Asks the daemon at `server`; gives the answer section of its reply, or sets
// `problem` and gives nothing.
std::optional<StatusAnswer> askDaemon(const std::string &server, std::string &problem) {
    const auto id = drawMessageId(problem);
    if (!id) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> query = buildStatusQuery(*id);
    StatusAnswer answer;
    auto failure = exchangeDatagram(
        server, query,
        [&answer, id = *id](std::span<const std::uint8_t> datagram, std::string &why) {
            ParsedReply reply = parseReply(datagram, id);
            why = std::move(reply.problem);
            if (reply.verdict == ReplyVerdict::Accepted) {
                answer = std::move(reply.answer);
            }
            return reply.verdict;
        });
    if (failure) {
        problem = std::move(*failure);
        return std::nullopt;
    }
    return answer;
}

} // namespace

std::string trayIconStatusInner(const PathPair &infoPaths) {
    // Read on every call: the failure record needs the values, and the
    // address may have changed since the last call.
    const Configuration configuration = readConfigurationFromFile(infoPaths);
    const std::string server =
        configuration.Address.empty() ? kDefaultServer : configuration.Address;
    std::string problem;
    if (const auto answer = askDaemon(server, problem)) {
        return encodeStatusRecord(recordFromAnswer(*answer));
    }
    TrayStatusResponse record;
    record.Error = problem;
    record.Version = configuration.Version;
    record.Hostname = configuration.Hostname;
    record.LastApiSync = configuration.LastUpdate;
    return encodeStatusRecord(record);
}

std::string trayIconStatusInner() {
    return trayIconStatusInner(installFilePaths(kInfoFileName));
}

} // namespace brevanelib
