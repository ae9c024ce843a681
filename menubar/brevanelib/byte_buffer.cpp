#include "byte_buffer.h"

#include <new>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace brevanelib {

namespace {

constexpr std::size_t kHugePageSize = 2 * 1024 * 1024;

std::size_t pageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

// The pages are ours, not the allocator's, so under AddressSanitizer the
// bytes past the end are marked here, and unmarked before the pages go back.
ByteBuffer::~ByteBuffer() {
    if (data_ != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(data_, capacity_);
        ::munmap(data_, capacity_);
    }
}

void ByteBuffer::clear() {
    size_ = 0;
    ASAN_POISON_MEMORY_REGION(data_, capacity_);
}

std::uint8_t *ByteBuffer::extend(std::size_t count) {
    if (capacity_ - size_ < count) {
        if (count > SIZE_MAX - size_ - kHugePageSize) {
            throw std::bad_alloc();
        }
        // A large block is a whole number of huge pages, which the kernel
        // places (also when mremap moves it) on a huge page boundary, so
        // that huge pages can back all of it.
        const std::size_t unit = size_ + count >= kHugePageSize ? kHugePageSize : pageSize();
        const std::size_t capacity = (size_ + count + unit - 1) / unit * unit;
        ASAN_UNPOISON_MEMORY_REGION(data_, capacity_);
        void *block = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                       : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<std::uint8_t *>(block);
        capacity_ = capacity;
        // Only advice: without huge pages the buffer works the same.
        if (capacity_ >= kHugePageSize) {
            static_cast<void>(::madvise(data_, capacity_, MADV_HUGEPAGE));
        }
    }
    std::uint8_t *added = data_ + size_;
    size_ += count;
    ASAN_UNPOISON_MEMORY_REGION(added, count);
    ASAN_POISON_MEMORY_REGION(data_ + size_, capacity_ - size_);
    return added;
}

} // namespace brevanelib
