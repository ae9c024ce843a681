/*
 * Serves the record stream reader bytes from a descriptor or from memory. On a regular file,
 * FileDescriptorSource fills a 64 KiB block and hands out pieces of it between blockBegin_ and
 * blockEnd_. bytesAvailable adds the unused part of the block to what the file holds past its
 * offset, and giveBackReadAhead seeks back over that unused part.
 */
#include "byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brevanelib {

namespace {

// Large enough that a stream of tiny messages takes few reads, small enough
// to be nothing beside the bodies it carries.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

FileDescriptorSource::FileDescriptorSource(int fd) : fd_(fd), readsAhead_(isRegularFile(fd)) {}

std::size_t FileDescriptorSource::read(std::uint8_t *buffer, std::size_t size) {
    // Refills only when the block is used up. A refill of 0, at the end or on an error, leaves
    // begin equal to end, so this call returns 0.
    if (blockBegin_ == blockEnd_) {
        // A read of a block or more goes straight to its destination.
        if (!readsAhead_ || size >= kBlockSize) {
            return readDescriptor(buffer, size);
        }
        if (!block_) {
            block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
        }
        blockBegin_ = 0;
        blockEnd_ = readDescriptor(block_.get(), kBlockSize);
    }
    // Example: with 100 bytes left in the block and 4096 asked, this gives 100, and the next call
    // refills.
    const std::size_t count = std::min(size, blockEnd_ - blockBegin_);
    std::memcpy(buffer, block_.get() + blockBegin_, count);
    blockBegin_ += count;
    return count;
}

std::uint64_t FileDescriptorSource::bytesAvailable() const {
    const std::uint64_t inBlock = blockEnd_ - blockBegin_;
    struct stat status {};
    // A descriptor that is not read ahead never fills the block, so with position -1 it reports 0.
    const off_t position = readsAhead_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    if (position < 0 || ::fstat(fd_, &status) != 0 || status.st_size < position) {
        return inBlock;
    }
    return inBlock + static_cast<std::uint64_t>(status.st_size - position);
}

void FileDescriptorSource::giveBackReadAhead() {
    if (blockBegin_ < blockEnd_) {
        static_cast<void>(::lseek(fd_, -static_cast<off_t>(blockEnd_ - blockBegin_), SEEK_CUR));
    }
    blockBegin_ = blockEnd_ = 0;
}

// An interrupted read is retried; any other error reads as 0, like the end.
std::size_t FileDescriptorSource::readDescriptor(std::uint8_t *buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

std::size_t MemorySource::read(std::uint8_t *buffer, std::size_t size) {
    const std::size_t count = std::min(size, rest_.size());
    if (count > 0) {
        std::memcpy(buffer, rest_.data(), count);
        rest_.remove_prefix(count);
    }
    return count;
}

} // namespace brevanelib
