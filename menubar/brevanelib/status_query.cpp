#include "status_query.h"

#include "dns_message.h"
#include "info_file.h"
#include "status_record.h"
#include "udp_exchange.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace brevanelib {

namespace {

constexpr char kDefaultServer[] = "127.0.0.1:53";
constexpr char kInfoFileName[] = "daemon.info";

// Asks the daemon at `server` for the answer section of its reply.
common::Result<StatusAnswer> askDaemon(const std::string &server) {
    const common::Result<std::uint16_t> id = drawMessageId();
    if (!id) {
        return id.failure();
    }
    const std::vector<std::uint8_t> query = buildStatusQuery(*id);
    StatusAnswer answer;
    // Keeps the answer section of the reply to this query.
    const JudgeReply judge = [&answer, id = *id](std::span<const std::uint8_t> datagram) {
        common::Result<ParsedReply> reply = parseReply(datagram, id);
        if (!reply) {
            return common::Result<ReplyVerdict>(reply.failure());
        }
        if (reply->verdict == ReplyVerdict::Accepted) {
            answer = std::move(reply->answer);
        }
        return common::Result<ReplyVerdict>(reply->verdict);
    };
    const common::Result<void> exchanged = exchangeDatagram(server, query, judge);
    if (!exchanged) {
        return exchanged.failure();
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
    const common::Result<StatusAnswer> answer = askDaemon(server);
    if (answer) {
        return encodeStatusRecord(recordFromAnswer(*answer));
    }
    TrayStatusResponse record;
    record.Error = answer.failure().description;
    record.Version = configuration.Version;
    record.Hostname = configuration.Hostname;
    record.LastApiSync = configuration.LastUpdate;
    return encodeStatusRecord(record);
}

std::string trayIconStatusInner() {
    return trayIconStatusInner(installFilePaths(kInfoFileName));
}

} // namespace brevanelib
