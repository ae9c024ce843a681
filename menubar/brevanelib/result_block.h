// Hands texts over the C interface as malloc'd blocks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace brevanelib {

using Allocator = void *(*)(std::size_t);

// A new block of text.size() + 1 bytes holding the text and a NUL byte.
// Never returns null: when `allocate` fails, the process ends with
// "runtime: C malloc failed" on standard error.
char *copyToResultBlock(std::string_view text, Allocator allocate = std::malloc) noexcept;

// Writes `message` and a line end to standard error and ends the process
// with exit status 2, running no exit handlers.
[[noreturn]] void fatalError(std::string_view message) noexcept;

} // namespace brevanelib
