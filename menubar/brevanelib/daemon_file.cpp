#include "daemon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace brevanelib {

DaemonFile openDaemonFile(const std::string &path) {
    // Without waiting for a writer of a named pipe, and without taking a
    // terminal for the process.
    common::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0) {
        return {};
    }
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        return {std::move(file), false};
    }
    return {{}, true};
}

} // namespace brevanelib
