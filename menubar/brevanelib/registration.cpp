#include "registration.h"

#include "daemon_file.h"
#include "text_map_reader.h"

#include <optional>

namespace brevanelib {

namespace {

// The complete entries of the registration file at `path`, or nothing when
// it does not exist, is no regular file or folder, or does not open. The
// reader's verdict is disregarded: entries completed before a failure count.
std::optional<TextMap> readRegistrationFile(const std::string &path) {
    // Closed when this file is read, also when the reader throws.
    const common::UniqueFd file = openDaemonFile(path);
    if (!file) {
        return std::nullopt;
    }
    FileDescriptorSource source(file.get());
    TextMap entries;
    static_cast<void>(readTextMap(source, entries));
    return entries;
}

} // namespace

std::string clientIdInner(const PathPair &registrationPaths) {
    std::string clientId;
    // The last file that exists and opens decides, also when it has no
    // identifier.
    for (const std::string &path : registrationPaths) {
        const std::optional<TextMap> entries = readRegistrationFile(path);
        if (!entries) {
            continue;
        }
        clientId = entries->find("agentid").value_or(std::string_view());
    }
    return clientId;
}

std::string clientIdInner() {
    return clientIdInner(installFilePaths("daemon.reg"));
}

} // namespace brevanelib
