// SipHash-1-3, a keyed hash (the variant hash tables commonly use): whoever
// writes the keys or type numbers of a registration file cannot make them
// collide in our tables without knowing this process's key, so a table costs
// the same whatever it holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace brevanelib {

struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

std::uint64_t sipHash13(const SipKey &key, std::string_view bytes);

// A random key, drawn once in this process by its first caller (later
// callers wait for it) and only read after that.
const SipKey &processSipKey();

} // namespace brevanelib
