#include "result_block.h"

#include <cstring>
#include <unistd.h>

namespace brevanelib {

char *copyToResultBlock(std::string_view text, Allocator allocate) noexcept {
    auto *block = static_cast<char *>(allocate(text.size() + 1));
    if (block == nullptr) {
        fatalError("runtime: C malloc failed");
    }
    if (!text.empty()) {
        std::memcpy(block, text.data(), text.size());
    }
    block[text.size()] = '\0';
    return block;
}

void fatalError(std::string_view message) noexcept {
    // write(2) rather than stdio: the process may be out of memory.
    auto put = [](const char *data, std::size_t size) {
        while (size > 0) {
            ssize_t written = ::write(STDERR_FILENO, data, size);
            if (written <= 0) {
                return;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    };
    put(message.data(), message.size());
    put("\n", 1);
    std::_Exit(2);
}

} // namespace brevanelib
