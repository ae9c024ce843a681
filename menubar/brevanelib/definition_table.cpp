#include "definition_table.h"

#include "sip_hash.h"

#include <utility>

namespace brevanelib {

namespace {

constexpr std::uint32_t kTextMapBit = std::uint32_t{1} << 31;
constexpr std::size_t kFirstCapacity = 16;

std::uint32_t numberIn(std::uint32_t slot) {
    return slot & ~kTextMapBit;
}

std::uint64_t hashOf(std::uint32_t type) {
    const char bytes[] = {static_cast<char>(type), static_cast<char>(type >> 8),
                          static_cast<char>(type >> 16), static_cast<char>(type >> 24)};
    return sipHash24(processSipKey(), std::string_view(bytes, sizeof bytes));
}

} // namespace

bool DefinitionTable::add(std::int32_t type, bool isTextMap) {
    // At most three quarters full, so that probes stay short.
    if ((size_ + 1) * 4 > capacity_ * 3) {
        grow();
    }
    const auto number = static_cast<std::uint32_t>(type);
    std::uint32_t &slot = slots()[find(number)];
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
    return (slots()[find(static_cast<std::uint32_t>(type))] & kTextMapBit) != 0;
}

std::size_t DefinitionTable::find(std::uint32_t type) const {
    const std::size_t mask = capacity_ - 1;
    for (std::size_t at = hashOf(type) & mask;; at = (at + 1) & mask) {
        if (slots()[at] == 0 || numberIn(slots()[at]) == type) {
            return at;
        }
    }
}

void DefinitionTable::grow() {
    // A fresh buffer's bytes are zero: every slot starts free.
    const ByteBuffer old = std::exchange(block_, ByteBuffer());
    const auto *oldSlots = reinterpret_cast<const std::uint32_t *>(old.data());
    const std::size_t oldCapacity =
        std::exchange(capacity_, capacity_ == 0 ? kFirstCapacity : 2 * capacity_);
    static_cast<void>(block_.extend(capacity_ * sizeof(std::uint32_t)));
    for (std::size_t i = 0; i < oldCapacity; ++i) {
        if (oldSlots[i] != 0) {
            slots()[find(numberIn(oldSlots[i]))] = oldSlots[i];
        }
    }
}

} // namespace brevanelib
