#include "byte_buffer.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace brevanelib {

namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} * 1024 * 1024;

// Asks for huge pages for a large block, whose fresh pages a registration of
// many megabytes would otherwise first touch one small page at a time, each
// a costly fault: without the advice the status program takes about 2.5
// times as long on an 11 MB registration (bench/registration_bench.sh,
// "brevanelib as a whole process"). The advice covers every page that the
// block touches: the C library maps a large block on its own, and advice on
// only a part of that mapping would split it in two, which keeps realloc
// from moving it without a copy. Only advice: without huge pages the buffer
// works the same.
void adviseHugePages(const std::uint8_t *block, std::size_t size) {
    if (size < kHugePageSize) {
        return;
    }
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(pageSize - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(block) + size + pageSize - 1) & ~(pageSize - 1);
    static_cast<void>(::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE));
}

} // namespace

void ByteBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    void *block = std::realloc(data_, capacity);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::uint8_t *>(block);
    capacity_ = capacity;
    adviseHugePages(data_, capacity_);
}

std::uint8_t *ByteBuffer::extend(std::size_t count) {
    if (capacity_ - size_ < count) {
        if (count > SIZE_MAX - size_) {
            throw std::bad_alloc();
        }
        reserve(size_ + count);
    }
    std::uint8_t *added = data_ + size_;
    size_ += count;
    return added;
}

} // namespace brevanelib
