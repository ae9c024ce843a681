/*
 * Keeps defined type numbers in an open-addressing table with linear probing. Each slot holds the
 * number with its top bit marking a text map, and 0 marks a free slot, so add, definesTextMap and
 * grow all rely on find stopping at the matching number or at the first free slot. The table
 * starts at 16 slots and doubles, rehashing every entry, before an add would leave it over three
 * quarters full.
 */
#include "definition_table.h"

#include "sip_hash.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace brevanelib {

namespace {

constexpr std::uint32_t kTextMapBit = std::uint32_t{1} << 31;
constexpr std::size_t kFirstCapacity = 16;

std::uint32_t numberIn(std::uint32_t slot) {
    return slot & ~kTextMapBit;
}

// Keyed, so that no choice of numbers makes them collide in the low bits
// that the mask keeps.
std::size_t hashOf(std::uint32_t type) {
    return sipHash13(processSipKey(),
                     std::string_view(reinterpret_cast<const char *>(&type), sizeof type));
}

} // namespace

bool DefinitionTable::add(std::int32_t type, bool isTextMap) {
    // At most three quarters full, so that probes stay short.
    if ((size_ + 1) * 4 > slots_.size() * 3) {
        // An empty table also grows here, to 16, before its first find, which needs a power-of-two
        // size above zero; with 16 slots the 13th add grows to 32 first, since (12 + 1) * 4 = 52
        // exceeds 48.
        grow();
    }
    const auto number = static_cast<std::uint32_t>(type);
    std::uint32_t &slot = slots_[find(number)];
    if (slot != 0) {
        return false;
    }
    slot = number | (isTextMap ? kTextMapBit : 0);
    ++size_;
    return true;
}

bool DefinitionTable::definesTextMap(std::int32_t type) const {
    // The size check keeps find off an empty vector.
    if (size_ == 0 || type <= 0) {
        return false;
    }
    return (slots_[find(static_cast<std::uint32_t>(type))] & kTextMapBit) != 0;
}

std::size_t DefinitionTable::longestProbe() const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t longest = 0;
    for (std::size_t at = 0; at < slots_.size(); ++at) {
        if (slots_[at] != 0) {
            const std::size_t home = hashOf(numberIn(slots_[at])) & mask;
            // The distance from the home slot wraps through the mask: home 14 found at 1 in 16
            // slots gives (1 - 14) & 15 = 3, plus one = 4.
            longest = std::max(longest, ((at - home) & mask) + 1);
        }
    }
    return longest;
}

std::size_t DefinitionTable::find(std::uint32_t type) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hashOf(type) & mask;; at = (at + 1) & mask) {
        if (slots_[at] == 0 || numberIn(slots_[at]) == type) {
            return at;
        }
    }
}

void DefinitionTable::grow() {
    const auto old = std::exchange(
        slots_, std::vector<std::uint32_t>(slots_.empty() ? kFirstCapacity : 2 * slots_.size()));
    for (const std::uint32_t slot : old) {
        if (slot != 0) {
            slots_[find(numberIn(slot))] = slot;
        }
    }
}

} // namespace brevanelib
