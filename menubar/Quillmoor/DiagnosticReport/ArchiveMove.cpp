/*
 * Moves a file without ever overwriting its destination. renameat2 with RENAME_NOREPLACE is tried
 * first; a cross-device move (EXDEV) or a file system that rejects the flag (EINVAL) falls back to
 * a copy into a newly created file, which is synced and closed before the source is unlinked. Any
 * other rename error, EEXIST included, is returned as "to: reason".
 */
#include "ArchiveMove.h"

#include "ErrorText.h"
#include "unique_fd.h"
#include "write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

using common::Result;
using common::UniqueFd;

namespace diagnostic_report {

namespace {

// Copies all of `source` into `target`. False, with errno set, when a read or
// a write fails.
bool copyAll(int source, int target) {
    // One 1 MiB buffer is reused for every chunk.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            // A read cut short by a signal is retried, not taken as a failure.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!common::writeAll(target,
                              std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            return false;
        }
    }
}

Result<void> copyThenRemove(const std::string &from, const std::string &to) {
    // O_NOFOLLOW makes a symbolic link at `from` fail to open instead of its target being copied.
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source) {
        return systemFailure(from, errno);
    }
    // O_EXCL fails with EEXIST when anything is at `to`, which keeps the no-replace rule on the
    // copy path.
    UniqueFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!target) {
        return systemFailure(to, errno);
    }
    // errno is taken at once, before later calls can overwrite it.
    int error = copyAll(source.get(), target.get()) ? 0 : errno;
    if (error == 0 && ::fsync(target.get()) != 0) {
        error = errno;
    }
    // A failed close counts as a failure, because a write error may show up only there.
    if (target.reset() != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        // The destination is ours (O_EXCL made it); a cut archive must not stay.
        ::unlink(to.c_str());
        return systemFailure(to, error);
    }
    ::unlink(from.c_str());
    return {};
}

} // namespace

Result<void> moveWithoutReplacing(const std::string &from, const std::string &to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    const int error = errno;
    if (error == EXDEV || error == EINVAL) {
        return copyThenRemove(from, to);
    }
    return systemFailure(to, error);
}

} // namespace diagnostic_report
