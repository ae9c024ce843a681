#include "CloseOnExec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <cstdlib>

namespace platform {

std::set<int> openDescriptors() {
    std::set<int> open;
    DIR *folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return open;
    }
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            open.insert(std::atoi(entry->d_name));
        }
    }
    open.erase(::dirfd(folder));
    ::closedir(folder);
    return open;
}

void closeOnExecSince(const std::set<int> &before) {
    for (const int fd : openDescriptors()) {
        if (before.contains(fd)) {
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

} // namespace platform
