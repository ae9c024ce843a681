// The types that one stream defines, by number, each with whether it is a
// map from text to text. A stream may define millions of them, so each takes
// one 32-bit slot of an open-addressing table: defined numbers are at least
// 64 and fit in 31 bits, which leaves the top bit for the kind and 0 for a
// free slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brevanelib {

class DefinitionTable {
public:
    // Records `type` (64 or more). False, recording nothing, when `type` is
    // already defined.
    bool add(std::int32_t type, bool isTextMap);

    // Whether `type` is defined as a map from text to text.
    bool definesTextMap(std::int32_t type) const;

    // The most slots a lookup of a defined number passes over, its own
    // included: what numbers that collide in the hash would make long.
    std::size_t longestProbe() const;

private:
    // The slot holding `type`, or the free slot where it would go.
    std::size_t find(std::uint32_t type) const;
    void grow();

    // A power of two in size, so that a mask wraps the probe.
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
};

} // namespace brevanelib
