// Where the record stream reader takes its bytes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brevanelib {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to `size` bytes into `buffer` and returns how many it read;
    // 0 means the end of the source or an error.
    virtual std::size_t read(std::uint8_t *buffer, std::size_t size) = 0;
};

// Reads an open file descriptor, which stays owned (and open) by the caller.
class FileDescriptorSource : public ByteSource {
public:
    explicit FileDescriptorSource(int fd) : fd_(fd) {}
    std::size_t read(std::uint8_t *buffer, std::size_t size) override;

private:
    int fd_;
};

// Reads bytes held in memory; they must outlive the source.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
    std::size_t read(std::uint8_t *buffer, std::size_t size) override;

private:
    std::string_view rest_;
};

} // namespace brevanelib
