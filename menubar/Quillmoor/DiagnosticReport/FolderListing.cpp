/*
 * Lists a folder the caller already holds open, reading through a duplicate of its descriptor so
 * the caller's own descriptor stays open after the stream is closed. It also joins a folder path
 * and a name, which callers use to name entries in their messages. The names come back sorted, so
 * any walk over them visits entries in the same order each time.
 */
#include "FolderListing.h"

#include "ErrorText.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace diagnostic_report {

common::Result<std::vector<std::string>> listFolder(int fd, std::string_view path) {
    // The stream takes a copy, which shares the position with `fd`; hence the rewind.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return systemFailure(path, errno);
    }
    // On success the stream owns `copy`, and closedir closes it, not `fd`.
    DIR *dir = ::fdopendir(copy);
    if (dir == nullptr) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(copy);
        return systemFailure(path, error);
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only a nonzero errno tells them apart,
    // so errno is cleared before each call.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        return systemFailure(path, readError);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    // For example, "/tmp/x" and "a" give "/tmp/x/a". A trailing slash on `folder` is kept as it
    // is, so "/tmp/x/" and "a" give "/tmp/x//a".
    return path.append(folder).append(1, '/').append(name);
}

} // namespace diagnostic_report
