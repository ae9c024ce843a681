/*
 * Lists an open folder's entries without moving or closing the caller's descriptor, and reports a
 * failure as an errno value.
 */
#include "FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::optional<std::vector<std::string>> listFolder(int fd, int &error) {
    // The stream takes a copy, which shares the position with `fd`; hence the rewind.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        error = errno;
        return std::nullopt;
    }
    DIR *dir = ::fdopendir(copy);
    if (dir == nullptr) {
        error = errno;
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    // errno is cleared before each readdir, since a null return means either the end or an error
    // and only errno tells them apart.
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
        error = readError;
        return std::nullopt;
    }
    // Sorted byte-wise, so the order does not depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
}
