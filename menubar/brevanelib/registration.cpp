#include "registration.h"

#include "text_map_reader.h"
#include "unique_fd.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace brevanelib {

namespace {

// The complete entries of the registration file at `path`, or nothing when
// it does not exist or does not open. The reader's verdict is disregarded:
// entries completed before a failure count.
std::optional<TextMap> readRegistrationFile(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // Closed when this file is read, also when the reader throws.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
