#include "daemon_file.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brevanelib {

namespace {

bool isFileOrFolder(const struct stat &status) {
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

} // namespace

common::UniqueFd openDaemonFile(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !isFileOrFolder(status)) {
        return {};
    }
    // The path may have changed since the stat: open without waiting for a
    // writer, then judge what was opened.
    common::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || ::fstat(file.get(), &status) != 0 || !isFileOrFolder(status)) {
        return {};
    }
    return file;
}

} // namespace brevanelib
