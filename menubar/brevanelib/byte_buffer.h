// Bytes in one block of pages mapped for this buffer alone. The block grows
// in place or moves without copying (mremap), is never zero-filled by us,
// and from 2 MiB up asks for huge pages: a fresh page costs a fault when it
// is first written, and a registration of many megabytes would otherwise pay
// thousands of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace brevanelib {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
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
    void clear();

    // Adds `count` bytes at the end and returns where they start; the block
    // grows to the whole pages it must hold (huge pages from 2 MiB up), no
    // further. Bytes that the buffer never held
    // before are zero (fresh pages); after clear() the old ones come back.
    // Throws std::bad_alloc.
    std::uint8_t *extend(std::size_t count);

private:
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace brevanelib
