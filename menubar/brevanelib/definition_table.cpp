#include "definition_table.h"

#include <functional>
#include <string_view>
#include <utility>

namespace brevanelib {

namespace {

constexpr std::uint32_t kTextMapBit = std::uint32_t{1} << 31;
constexpr std::size_t kFirstCapacity = 16;

std::uint32_t numberIn(std::uint32_t slot) {
    return slot & ~kTextMapBit;
}

// The standard hash of a number is the number itself, of which the mask keeps
// the low bits: numbers alike in those (multiples of 1024, say) would all
// start from one slot. The standard hash of its bytes mixes in every bit.
std::size_t hashOf(std::uint32_t type) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char *>(&type), sizeof type));
}

} // namespace

bool DefinitionTable::add(std::int32_t type, bool isTextMap) {
    // At most three quarters full, so that probes stay short.
    if ((size_ + 1) * 4 > slots_.size() * 3) {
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
    if (size_ == 0 || type <= 0) {
        return false;
    }
    return (slots_[find(static_cast<std::uint32_t>(type))] & kTextMapBit) != 0;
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
