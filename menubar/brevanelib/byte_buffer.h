// Bytes in one block from the C library's allocator. The block grows with
// realloc, which moves a large block's pages rather than copying them, and is
// never zero-filled, so pages that nothing writes are never touched. From
// 2 MiB up the block asks for huge pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace brevanelib {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { std::free(data_); }
    // A buffer moved from is empty and holds no block.
    ByteBuffer(ByteBuffer &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ByteBuffer &operator=(ByteBuffer &&other) noexcept {
        ByteBuffer taken(std::move(other));
        std::swap(data_, taken.data_);
        std::swap(size_, taken.size_);
        std::swap(capacity_, taken.capacity_);
        return *this;
    }

    std::uint8_t *data() { return data_; }
    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }

    // Forgets the bytes but keeps the block for the next ones.
    void clear() { size_ = 0; }

    // Makes the block hold `capacity` bytes at least, so that the buffer
    // grows to that size without moving. Throws std::bad_alloc.
    void reserve(std::size_t capacity);

    // Adds `count` bytes, not yet written, at the end and returns where
    // they start. The block grows to exactly what it must hold, no further.
    // Throws std::bad_alloc.
    std::uint8_t *extend(std::size_t count);

private:
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace brevanelib
