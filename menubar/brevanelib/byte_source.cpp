#include "byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace brevanelib {

std::size_t FileDescriptorSource::read(std::uint8_t *buffer, std::size_t size) {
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
