/*
 * Opens the scratch folder by path exactly once and sorts it into usable, missing or unsafe. It
 * keeps the descriptor, so later writes and removal work relative to that descriptor and not to
 * the path. open() is the only way to build one. writeFile() and removeAll() refuse unless the
 * folder was found usable, and for a missing folder they report the errno of the lookup. Removal
 * walks the tree depth first through descriptors, never follows a link, and goes on after
 * failures, keeping only the first.
 */
#include "ScratchFolder.h"

#include "ErrorText.h"
#include "FolderListing.h"
#include "errno_text.h"
#include "write_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using common::Failure;
using common::Result;
using common::UniqueFd;

namespace diagnostic_report {

namespace {

bool ownedByUsOrRoot(const struct stat &info) {
    // The effective uid is compared, since that is the id permission checks use.
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// Empties the open folder `fd` (shown to the user as `path`). Goes on after a
// failure; `firstFailure` keeps the first one.
void removeContents(int fd, const std::string &path, std::optional<Failure> &firstFailure) {
    // Only the first failure is kept, so the message points at where trouble began; later ones are
    // dropped.
    auto fail = [&firstFailure](Failure failure) {
        if (!firstFailure) {
            firstFailure = std::move(failure);
        }
    };
    const auto names = listFolder(fd, path);
    if (!names) {
        fail(names.failure());
        return;
    }
    for (const std::string &name : *names) {
        const std::string shownPath = childPath(path, name);
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link describe itself. A link to a folder then takes the
        // plain unlink branch, and its target is left untouched.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(systemFailure(shownPath, errno));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // O_DIRECTORY and O_NOFOLLOW make this open fail if the entry was swapped for a link
            // or a non-folder after fstatat.
            UniqueFd child(
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                fail(systemFailure(shownPath, errno));
                continue;
            }
            removeContents(child.get(), shownPath, firstFailure);
            // The child folder is removed only after its contents. If anything is left inside,
            // this fails and that failure is recorded.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                fail(systemFailure(shownPath, errno));
            }
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            fail(systemFailure(shownPath, errno));
        }
    }
}

} // namespace

ScratchFolder ScratchFolder::open(const std::string &path) {
    struct stat seen {};
    // lstat is used so that a link at the path is seen as a link, not as its target.
    if (::lstat(path.c_str(), &seen) != 0) {
        const int error = errno;
        // Only ENOENT means Missing; any other error makes the folder Unsafe, with the errno text
        // as the reason.
        if (error == ENOENT) {
            return ScratchFolder(State::Missing, path, UniqueFd(), {}, error);
        }
        return ScratchFolder(State::Unsafe, path, UniqueFd(), common::errnoText(error), 0);
    }
    if (S_ISLNK(seen.st_mode)) {
        return ScratchFolder(State::Unsafe, path, UniqueFd(), "it is a symbolic link", 0);
    }
    if (!S_ISDIR(seen.st_mode)) {
        return ScratchFolder(State::Unsafe, path, UniqueFd(), "it is not a folder", 0);
    }
    // The path is opened a second time; comparing device and inode with the lstat result catches a
    // replacement between the two calls.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return ScratchFolder(State::Missing, path, UniqueFd(), {}, error);
        }
        return ScratchFolder(State::Unsafe, path, UniqueFd(), common::errnoText(error), 0);
    }
    // The checks hold for what we opened, not for whatever the path names later.
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
        return ScratchFolder(State::Unsafe, path, UniqueFd(), "it changed while being opened", 0);
    }
    if (!ownedByUsOrRoot(opened)) {
        return ScratchFolder(State::Unsafe, path, UniqueFd(), "it is owned by another user", 0);
    }
    return ScratchFolder(State::Usable, path, std::move(fd), {}, 0);
}

std::string ScratchFolder::problem() const {
    return "Unable to use " + path_ + ": " + reason_;
}

Failure ScratchFolder::unusable(const std::string &where) const {
    // A missing folder is reported as the lookup's errno at `where`, for example the file's path
    // for writeFile. An unsafe folder is reported as its own path and reason.
    return state_ == State::Missing ? systemFailure(where, error_)
                                    : Failure{path_ + ": " + reason_};
}

Result<void> ScratchFolder::writeFile(std::string_view name, std::string_view bytes) const {
    const std::string filePath = path_ + "/" + std::string(name);
    if (state_ != State::Usable) {
        return unusable(filePath);
    }
    // O_NONBLOCK keeps a planted FIFO from hanging the open; the content is
    // only cut once the item is known to be a regular file.
    UniqueFd file(::openat(fd_.get(), std::string(name).c_str(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!file) {
        return systemFailure(filePath, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return systemFailure(filePath, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failure{filePath + ": not a regular file"};
    }
    // Truncation comes only after the regular-file check, so a non-regular item that was opened is
    // never cut.
    if (::ftruncate(file.get(), 0) != 0) {
        return systemFailure(filePath, errno);
    }
    if (!common::writeAll(file.get(), bytes)) {
        return systemFailure(filePath, errno);
    }
    // The descriptor is released here, not at the end of the scope, so that a failing reset() is
    // reported.
    if (file.reset() != 0) {
        return systemFailure(filePath, errno);
    }
    return {};
}

Result<void> ScratchFolder::removeAll() const {
    if (state_ != State::Usable) {
        return unusable(path_);
    }
    std::optional<Failure> firstFailure;
    // The contents go first, because rmdir below only removes an empty folder.
    removeContents(fd_.get(), path_, firstFailure);
    // rmdir never follows a link and only takes an empty folder.
    if (::rmdir(path_.c_str()) != 0 && !firstFailure) {
        // rmdir's failure is kept only when nothing failed earlier.
        firstFailure = systemFailure(path_, errno);
    }
    if (firstFailure) {
        return *firstFailure;
    }
    return {};
}

} // namespace diagnostic_report
