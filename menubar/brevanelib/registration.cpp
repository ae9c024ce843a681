#include "registration.h"

#include "text_map_reader.h"

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevanelib {

namespace {

// Closes the descriptor when the reading of one file is over, also when
// the reader throws.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// The complete entries of the registration file at `path`, or nothing when
// it does not exist or does not open. The reader's verdict is disregarded:
// entries completed before a failure count.
std::optional<TextMap> readRegistrationFile(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    OpenFile file(fd);
    FileDescriptorSource source(file.fd());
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
        const auto found = entries->find("agentid");
        clientId = found != entries->end() ? found->second : std::string();
    }
    return clientId;
}

std::string clientIdInner() {
    return clientIdInner(installFilePaths("daemon.reg"));
}

} // namespace brevanelib
