// Making a text so that nothing thrown leaves: what the library's C
// interface and its program hand out.
#pragma once

#include "result_block.h"

#include <exception>
#include <new>
#include <string>

namespace brevanelib {

// The text that `produce` makes. When it throws, the text that `fallback`
// makes of the failure's description. Running out of memory, in either,
// ends the process with "runtime: out of memory" on standard error and exit
// status 2, the way a failed result block ends it.
template <typename Produce, typename Fallback>
std::string guardedText(Produce produce, Fallback fallback) noexcept {
    try {
        try {
            return produce();
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &error) {
            return fallback(error.what());
        } catch (...) {
            return fallback("unknown failure");
        }
    } catch (...) {
        fatalError("runtime: out of memory");
    }
}

} // namespace brevanelib
