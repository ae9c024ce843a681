// Where the record stream reader takes its bytes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace brevanelib {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to `size` bytes into `buffer` and returns how many it read;
    // 0 means the end of the source or an error.
    virtual std::size_t read(std::uint8_t *buffer, std::size_t size) = 0;

    // How many more bytes read() can hand out, as far as the source knows
    // without reading them (what it holds in memory, what a regular file
    // holds past the current position); 0 when it cannot tell.
    virtual std::uint64_t bytesAvailable() const { return 0; }

    // Puts back whatever the source took from its input ahead of the bytes
    // that read() handed out, so that the input goes on right after the last
    // byte its reader used. Sources that never read ahead have nothing to do.
    virtual void giveBackReadAhead() {}
};

// Reads an open file descriptor, which stays owned (and open) by the caller.
// A regular file is read ahead in blocks, so that a stream of many small
// messages costs few system calls; giveBackReadAhead() seeks back over what
// was not used. Anything else (a pipe, a socket, a device) is read exactly as
// asked, since what is taken from it cannot be put back.
class FileDescriptorSource : public ByteSource {
public:
    explicit FileDescriptorSource(int fd);
    std::size_t read(std::uint8_t *buffer, std::size_t size) override;
    std::uint64_t bytesAvailable() const override;
    void giveBackReadAhead() override;

private:
    std::size_t readDescriptor(std::uint8_t *buffer, std::size_t size);

    int fd_;
    bool readsAhead_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t blockBegin_ = 0;
    std::size_t blockEnd_ = 0;
};

// Reads bytes held in memory; they must outlive the source.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
    std::size_t read(std::uint8_t *buffer, std::size_t size) override;
    std::uint64_t bytesAvailable() const override { return rest_.size(); }

private:
    std::string_view rest_;
};

} // namespace brevanelib
