#include "FolderArchive.h"

#include "ErrorText.h"
#include "FolderListing.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using common::Failure;
using common::Result;
using common::UniqueFd;

namespace diagnostic_report {

namespace {

constexpr zip_uint8_t kMadeOnUnix = ZIP_OPSYS_UNIX;
constexpr zip_uint32_t kMsDosFolderFlag = 0x10;

zip_uint32_t unixAttributes(mode_t mode) {
    return static_cast<zip_uint32_t>(mode & 0xFFFF) << 16;
}

// Who may own what goes into the archive: we, root and the folder's owner.
struct TrustedOwners {
    uid_t self;
    uid_t folderOwner;
    bool trust(uid_t owner) const { return owner == self || owner == 0 || owner == folderOwner; }
};

// Opens the regular file at `relativePath` below `rootFd` without following a
// symbolic link anywhere on the way, and only through folders and to a file
// that `owners` trusts. A failure names the file as `entry`.
Result<UniqueFd> openRegularFileBeneath(int rootFd, const std::string &relativePath,
                                        const std::string &entry, const TrustedOwners &owners) {
    struct stat info {};
    UniqueFd current;
    int at = rootFd;
    std::size_t start = 0;
    for (std::size_t slash; (slash = relativePath.find('/', start)) != std::string::npos;
         start = slash + 1) {
        const std::string part = relativePath.substr(start, slash - start);
        UniqueFd next(::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next || ::fstat(next.get(), &info) != 0) {
            return systemFailure(entry, errno);
        }
        if (!owners.trust(info.st_uid)) {
            return Failure{entry + ": a folder on its way is owned by another user"};
        }
        current = std::move(next);
        at = current.get();
    }
    // O_NONBLOCK: a FIFO put in place of the file must not hang the open.
    UniqueFd file(
        ::openat(at, relativePath.c_str() + start, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file || ::fstat(file.get(), &info) != 0) {
        return systemFailure(entry, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failure{entry + ": it is no longer a regular file"};
    }
    // What was listed may have been swapped for someone else's since.
    if (!owners.trust(info.st_uid)) {
        return Failure{entry + ": it is owned by another user"};
    }
    return file;
}

// A libzip source that opens its file only while libzip reads it, so the
// number of open descriptors does not grow with the number of files.
struct FileSource {
    int rootFd;
    std::string relativePath;
    std::string entry;
    TrustedOwners owners;
    time_t mtime;
    zip_uint64_t size;
    // libzip only learns that the file failed; what failed is kept here, the
    // first time, for the failure of the whole archive.
    std::optional<Failure> *firstFailure;
    UniqueFd fd;
    zip_error_t error;

    void fail(int code, Failure failure) {
        zip_error_set(&error, code, 0);
        if (!*firstFailure) {
            *firstFailure = std::move(failure);
        }
    }
};

zip_int64_t fileSourceCallback(void *state, void *data, zip_uint64_t length,
                               zip_source_cmd_t command) {
    auto *source = static_cast<FileSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: {
        Result<UniqueFd> opened = openRegularFileBeneath(source->rootFd, source->relativePath,
                                                         source->entry, source->owners);
        if (!opened) {
            source->fail(ZIP_ER_OPEN, opened.failure());
            return -1;
        }
        source->fd = std::move(opened).value();
        return 0;
    }
    case ZIP_SOURCE_READ:
        for (;;) {
            const ssize_t got = ::read(source->fd.get(), data, length);
            if (got >= 0) {
                return got;
            }
            if (errno != EINTR) {
                source->fail(ZIP_ER_READ, systemFailure(source->entry, errno));
                return -1;
            }
        }
    case ZIP_SOURCE_CLOSE:
        source->fd.reset();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = source->size;
        stat->mtime = source->mtime;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

class Packer {
public:
    Packer(zip_t *archive, int rootFd, TrustedOwners owners, int level)
        : archive_(archive), rootFd_(rootFd), owners_(owners), level_(level) {}

    // Adds the folder open as `folderFd`; `relativePath` is its path below the
    // root ("" for the root), `entryPrefix` the entry name that stands for it.
    Result<void> addFolder(int folderFd, const std::string &relativePath,
                           const std::string &entryPrefix) {
        const auto names = listFolder(folderFd, entryPrefix);
        if (!names) {
            return names.failure();
        }
        for (const std::string &name : *names) {
            const std::string relative =
                relativePath.empty() ? name : childPath(relativePath, name);
            const std::string entry = childPath(entryPrefix, name);
            struct stat info {};
            if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                return systemFailure(entry, errno);
            }
            if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                continue; // FIFOs, sockets and devices
            }
            if (!owners_.trust(info.st_uid)) {
                leaveOut(entry, info);
                continue;
            }
            Result<void> added = S_ISDIR(info.st_mode)
                                     ? addSubfolder(folderFd, name, relative, entry)
                                 : S_ISREG(info.st_mode) ? addFile(relative, entry, info)
                                                         : addLink(folderFd, name, entry);
            if (!added) {
                return added;
            }
        }
        return {};
    }

    Result<void> addFolderEntry(const std::string &entry, const struct stat &info) {
        const zip_int64_t index = zip_dir_add(archive_, entry.c_str(), ZIP_FL_ENC_GUESS);
        if (index < 0) {
            return zipFailure(entry);
        }
        return finishEntry(index, entry, info, unixAttributes(info.st_mode) | kMsDosFolderFlag);
    }

    // Writes the archive; a failure names the file that could not be read,
    // when that was the cause.
    Result<void> close(const std::string &archivePath) {
        if (zip_close(archive_) == 0) {
            return {};
        }
        if (sourceFailure_) {
            return *sourceFailure_;
        }
        return Failure{archivePath + ": " + zip_strerror(archive_)};
    }

    std::vector<std::string> takeLeftOut() { return std::move(leftOut_); }

private:
    void leaveOut(const std::string &entry, const struct stat &info) {
        leftOut_.push_back(S_ISDIR(info.st_mode) ? entry + "/" : entry);
    }

    struct Opened {
        UniqueFd fd; // empty when another user owns what was opened: it is left out
        struct stat info {};
    };

    // Opens `name` in `folderFd` (never through a link) and checks the owner
    // again on what was opened, so that a swap after the listing is caught.
    Result<Opened> openTrusted(int folderFd, const std::string &name, const std::string &entry,
                               int flags) {
        Opened opened;
        opened.fd = UniqueFd(::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!opened.fd || ::fstat(opened.fd.get(), &opened.info) != 0) {
            return systemFailure(entry, errno);
        }
        if (!owners_.trust(opened.info.st_uid)) {
            leaveOut(entry, opened.info);
            opened.fd.reset();
        }
        return opened;
    }

    Result<void> addSubfolder(int parentFd, const std::string &name, const std::string &relative,
                              const std::string &entry) {
        const Result<Opened> folder = openTrusted(parentFd, name, entry, O_RDONLY | O_DIRECTORY);
        if (!folder) {
            return folder.failure();
        }
        if (!folder->fd) {
            return {};
        }
        if (Result<void> added = addFolderEntry(entry, folder->info); !added) {
            return added;
        }
        return addFolder(folder->fd.get(), relative, entry);
    }

    Result<void> addFile(const std::string &relative, const std::string &entry,
                         const struct stat &info) {
        auto *state =
            new FileSource{rootFd_,         relative,      entry,
                           owners_,         info.st_mtime, static_cast<zip_uint64_t>(info.st_size),
                           &sourceFailure_, UniqueFd(),    {}};
        zip_error_init(&state->error);
        zip_source_t *source = zip_source_function(archive_, fileSourceCallback, state);
        if (source == nullptr) {
            zip_error_fini(&state->error);
            delete state;
            return zipFailure(entry);
        }
        return addSource(source, entry, info, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level_));
    }

    // The link itself is opened, so that its owner and its text belong to
    // the same link.
    Result<void> addLink(int folderFd, const std::string &name, const std::string &entry) {
        const Result<Opened> link = openTrusted(folderFd, name, entry, O_PATH);
        if (!link) {
            return link.failure();
        }
        if (!link->fd) {
            return {};
        }
        const struct stat &info = link->info;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1);
        ssize_t length;
        // Some file systems give a link no size.
        while ((length = ::readlinkat(link->fd.get(), "", target.data(), target.size())) ==
               static_cast<ssize_t>(target.size())) {
            target.resize(target.size() * 2);
        }
        if (length < 0) {
            return systemFailure(entry, errno);
        }
        void *copy = std::malloc(static_cast<std::size_t>(length) + 1);
        if (copy == nullptr) {
            return systemFailure(entry, ENOMEM);
        }
        std::memcpy(copy, target.data(), static_cast<std::size_t>(length));
        zip_source_t *source =
            zip_source_buffer(archive_, copy, static_cast<zip_uint64_t>(length), 1);
        if (source == nullptr) {
            std::free(copy);
            return zipFailure(entry);
        }
        // The source owns the copy now and frees it (the last argument above);
        // libzip takes it through a const pointer, which the analyzer reads
        // as a loan, not a hand-over.
        // NOLINTNEXTLINE(clang-analyzer-unix.Malloc)
        return addSource(source, entry, info, ZIP_CM_STORE, 0);
    }

    Result<void> addSource(zip_source_t *source, const std::string &entry, const struct stat &info,
                           zip_int32_t method, zip_uint32_t level) {
        const zip_int64_t index = zip_file_add(archive_, entry.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            return zipFailure(entry);
        }
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), method, level) !=
            0) {
            return zipFailure(entry);
        }
        return finishEntry(index, entry, info, unixAttributes(info.st_mode));
    }

    Result<void> finishEntry(zip_int64_t index, const std::string &entry, const struct stat &info,
                             zip_uint32_t attributes) {
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_file_set_external_attributes(archive_, at, 0, kMadeOnUnix, attributes) != 0 ||
            zip_file_set_mtime(archive_, at, info.st_mtime, 0) != 0) {
            return zipFailure(entry);
        }
        return {};
    }

    Failure zipFailure(const std::string &entry) {
        return Failure{entry + ": " + zip_strerror(archive_)};
    }

    zip_t *archive_;
    int rootFd_;
    TrustedOwners owners_;
    int level_;
    std::vector<std::string> leftOut_;
    std::optional<Failure> sourceFailure_;
};

} // namespace

Result<std::vector<std::string>> packFolder(int folderFd, const std::string &topLevelName,
                                            const std::string &archivePath, int compressionLevel) {
    struct stat rootInfo {};
    if (::fstat(folderFd, &rootInfo) != 0) {
        return systemFailure(topLevelName, errno);
    }
    int openError = 0;
    zip_t *archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        Failure failure{archivePath + ": " + zip_error_strerror(&error)};
        zip_error_fini(&error);
        return failure;
    }
    Packer packer(archive, folderFd, TrustedOwners{::geteuid(), rootInfo.st_uid}, compressionLevel);
    Result<void> packed = packer.addFolderEntry(topLevelName, rootInfo);
    if (packed) {
        packed = packer.addFolder(folderFd, "", topLevelName);
    }
    if (packed) {
        // libzip writes everything here, into a file of its own that it
        // renames to `archivePath` only on success.
        packed = packer.close(archivePath);
        if (packed) {
            return packer.takeLeftOut();
        }
    }
    zip_discard(archive);
    return packed.failure();
}

} // namespace diagnostic_report
