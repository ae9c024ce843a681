#include "CloseOnExec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace network {

OpenDescriptors openDescriptors() {
    OpenDescriptors open;
    DIR *folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return open;
    }
    while (const dirent *entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        struct stat status {};
        // What each entry refers to is read through /proc, not by fstat on
        // the number: the descriptors are other threads' too, and one may
        // close meanwhile. One that does is left out.
        if (entry->d_name[0] != '.' && fd != ::dirfd(folder) &&
            ::fstatat(::dirfd(folder), entry->d_name, &status, 0) == 0) {
            open.emplace(fd, std::pair{status.st_dev, status.st_ino});
        }
    }
    ::closedir(folder);
    return open;
}

void closeOnExecSince(const OpenDescriptors &before) {
    for (const auto &[fd, identity] : openDescriptors()) {
        const auto earlier = before.find(fd);
        if (earlier != before.end() && earlier->second == identity) {
            continue;
        }
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

curl_socket_t openSocketCloseOnExec(void *, curlsocktype, curl_sockaddr *address) {
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

} // namespace network
