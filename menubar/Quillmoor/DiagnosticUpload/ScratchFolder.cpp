/*
 * Opens a scratch folder by path only after checking that it is a real folder owned by this user
 * or root, and keeps its descriptor so that later writes and removals act on that very folder.
 * open records one of three states: Missing when the path does not exist, Unsafe with a reason, or
 * Usable. writeFile and removeAll refuse to act unless the folder is usable, and return a failure
 * description, or none on success.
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

namespace {

// Folders owned by root are accepted as well as those of the effective user.
bool ownedByUsOrRoot(const struct stat &info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// Empties the open folder `fd` (shown to the user as `path`). Goes on after a
// failure and keeps the first one.
void removeContents(int fd, const std::string &path, std::optional<std::string> &firstFailure) {
    // Records only the first failure; later ones are dropped, but the walk goes on.
    auto fail = [&](const std::string &where, int error) {
        if (!firstFailure) {
            firstFailure = describeSystemError(where, error);
        }
    };
    int error = 0;
    const auto names = listFolder(fd, error);
    if (!names) {
        fail(path, error);
        return;
    }
    for (const std::string &name : *names) {
        const std::string childPath = path + "/" + name;
        struct stat info {};
        // Since links are not followed, a link to a folder is unlinked as an entry and never
        // descended into.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(childPath, errno);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry was swapped for a link or
            // a non-folder after fstatat.
            common::UniqueFd child(
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                fail(childPath, errno);
                continue;
            }
            removeContents(child.get(), childPath, firstFailure);
            // The subfolder should be empty by now; if something in it could not be removed, this
            // fails too.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
                fail(childPath, errno);
            }
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            fail(childPath, errno);
        }
    }
}

} // namespace

ScratchFolder ScratchFolder::open(const std::string &path) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0) {
        const int error = errno;
        // A missing path keeps its errno so that unusable can describe it at the path actually
        // asked for.
        if (error == ENOENT) {
            return ScratchFolder(State::Missing, path, common::UniqueFd(), {}, error);
        }
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(), common::errnoText(error), 0);
    }
    if (S_ISLNK(seen.st_mode)) {
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(), "it is a symbolic link", 0);
    }
    if (!S_ISDIR(seen.st_mode)) {
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(), "it is not a folder", 0);
    }
    common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return ScratchFolder(State::Missing, path, common::UniqueFd(), {}, error);
        }
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(), common::errnoText(error), 0);
    }
    // The checks hold for what we opened, not for whatever the path names later.
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(),
                             "it changed while being opened", 0);
    }
    if (!ownedByUsOrRoot(opened)) {
        return ScratchFolder(State::Unsafe, path, common::UniqueFd(), "it is owned by another user",
                             0);
    }
    return ScratchFolder(State::Usable, path, std::move(fd), {}, 0);
}

std::string ScratchFolder::problem() const {
    return "Unable to use " + path_ + ": " + reason_;
}

std::string ScratchFolder::unusable(const std::string &where) const {
    // Writing "a" into a missing /tmp/x yields "/tmp/x/a: " and the text for ENOENT; an unsafe
    // folder yields its own path and reason.
    return state_ == State::Missing ? describeSystemError(where, error_) : path_ + ": " + reason_;
}

std::optional<std::string> ScratchFolder::writeFile(std::string_view name,
                                                    std::string_view bytes) const {
    const std::string filePath = path_ + "/" + std::string(name);
    if (state_ != State::Usable) {
        return unusable(filePath);
    }
    // O_NONBLOCK keeps a planted FIFO from hanging the open; the content is
    // only cut once the item is known to be a regular file.
    common::UniqueFd file(::openat(fd_.get(), std::string(name).c_str(),
                                   O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!file) {
        return describeSystemError(filePath, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return describeSystemError(filePath, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return filePath + ": not a regular file";
    }
    // The file is cut only after the regular-file check, so the old content of an existing file
    // never mixes with the new bytes.
    if (::ftruncate(file.get(), 0) != 0) {
        return describeSystemError(filePath, errno);
    }
    if (!common::writeAll(file.get(), bytes)) {
        return describeSystemError(filePath, errno);
    }
    // A nonzero result when releasing the descriptor also counts as a failure, described by errno.
    if (file.reset() != 0) {
        return describeSystemError(filePath, errno);
    }
    return std::nullopt;
}

std::optional<std::string> ScratchFolder::removeAll() const {
    if (state_ != State::Usable) {
        return unusable(path_);
    }
    std::optional<std::string> firstFailure;
    removeContents(fd_.get(), path_, firstFailure);
    // rmdir never follows a link and only takes an empty folder.
    if (::rmdir(path_.c_str()) != 0 && !firstFailure) {
        // An earlier failure takes precedence, since leftover contents make rmdir fail as well.
        firstFailure = describeSystemError(path_, errno);
    }
    return firstFailure;
}
