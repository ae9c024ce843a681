#include "registration.h"

#include "daemon_file.h"
#include "text_map_reader.h"

#include <optional>

namespace brevanelib {

namespace {

// The complete entries of the registration file at `path`, or nothing when
// it does not exist or does not open. The reader's verdict is disregarded:
// entries completed before a failure count. What opens but cannot be read
// (a named pipe, a device) has none, like a folder, whose reading fails.
std::optional<TextMap> readRegistrationFile(const std::string &path) {
    // Closed when this file is read, also when the reader throws.
    const DaemonFile opened = openDaemonFile(path);
    if (!opened.opened()) {
        return std::nullopt;
    }
    TextMap entries;
    if (opened.file) {
        FileDescriptorSource source(opened.file.get());
        static_cast<void>(readTextMap(source, entries));
    }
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
