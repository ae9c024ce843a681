#include "result_block.h"

#include "write_all.h"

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
    // write(2) rather than stdio: the process may be out of memory. Nothing
    // is left to do about a failed write.
    common::writeAll(STDERR_FILENO, message);
    common::writeAll(STDERR_FILENO, "\n");
    std::_Exit(2);
}

} // namespace brevanelib
