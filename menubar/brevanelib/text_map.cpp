/*
 * Keeps text-to-text entries as pointers into retained message bytes, in a linear-probing table
 * whose capacity need not be a power of two. Each slot pairs an entry pointer with a one-byte tag.
 * slotFor walks from a key's home slot to the first free slot or the first slot whose tag and key
 * match, and find, insertOrAssign and rehash all rely on it. insertOrAssign grows the table before
 * adding, so a free slot always remains and slotFor's loop ends.
 */
#include "text_map.h"

#include "sip_hash.h"
#include "stream_integer.h"

#include <algorithm>
#include <utility>

namespace brevanelib {

namespace {

constexpr std::size_t kFirstCapacity = 16;

// Keyed, so that no choice of keys makes them collide.
std::size_t hashOf(std::string_view key) {
    return sipHash13(processSipKey(), key);
}

// The high bits of the hash pick the slot, so that any capacity will do;
// seven low bits are the tag, whose top bit tells a used slot from a free one.
std::size_t homeSlot(std::size_t hash, std::size_t capacity) {
    // This scales the hash to the range 0 to capacity-1. For example, a hash of 2^63 with capacity
    // 134 gives (2^63*134)>>64 = 67.
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * capacity) >> 64);
}

std::uint8_t tagOf(std::size_t hash) {
    // Setting the top bit means a used slot's tag is never 0. For example, low bits 0x05 give tag
    // 0x85.
    return static_cast<std::uint8_t>(0x80 | (hash & 0x7F));
}

// Room for `entries` with the table at most three quarters full.
std::size_t capacityFor(std::size_t entries) {
    // For 100 entries this gives 100+33+1 = 134 slots, about 0.746 full. For zero entries it gives
    // 16.
    return std::max(kFirstCapacity, entries + entries / 3 + 1);
}

// A text that was checked when its entry was stored: length, then bytes.
std::string_view checkedText(const std::uint8_t *&at) {
    // This advances `at` past both the length and the bytes, so two calls in a row read the key
    // and then the value.
    const int following = followingByteCount(*at);
    const std::uint64_t length = following == 0 ? *at : bigEndian(at + 1, following);
    at += 1 + following;
    const std::string_view text(reinterpret_cast<const char *>(at),
                                static_cast<std::size_t>(length));
    at += length;
    return text;
}

} // namespace

std::optional<std::string_view> TextMap::find(std::string_view key) const {
    // Before the first insertion the table has no slots, and slotFor would index an empty tags_.
    if (entries_.empty()) {
        return std::nullopt;
    }
    const std::uint8_t *entry = entries_[slotFor(key, hashOf(key))];
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decode(entry).value;
}

std::size_t TextMap::longestProbe() const {
    const std::size_t capacity = entries_.size();
    std::size_t longest = 0;
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        if (entries_[slot] != nullptr) {
            const std::size_t home = homeSlot(hashOf(decode(entries_[slot]).key), capacity);
            // The distance wraps around the end of the table. For example, slot 2 with home 132
            // and capacity 134 gives (2+134-132)%134+1 = 5.
            longest = std::max(longest, (slot + capacity - home) % capacity + 1);
        }
    }
    return longest;
}

void TextMap::keep(ByteBuffer bytes) {
    kept_.push_back(std::move(bytes));
}

void TextMap::reserve(std::size_t entries) {
    if (capacityFor(entries) > entries_.size()) {
        rehash(capacityFor(entries));
    }
}

std::size_t TextMap::tableBytesFor(std::size_t entries) {
    return capacityFor(entries) *
           (sizeof(decltype(entries_)::value_type) + sizeof(decltype(tags_)::value_type));
}

void TextMap::insertOrAssign(const std::uint8_t *entry) {
    if (capacityFor(size_ + 1) > entries_.size()) {
        // Growth at least doubles the table. For example, 100 entries in 134 slots need
        // capacityFor(101) = 135, so rehash(268). An empty table gets max(16, 0) = 16.
        rehash(std::max(capacityFor(size_ + 1), 2 * entries_.size()));
    }
    const std::string_view key = decode(entry).key;
    const std::size_t hash = hashOf(key);
    const std::size_t slot = slotFor(key, hash);
    // Only a free slot adds to size_; a key already present just has its pointer replaced.
    if (entries_[slot] == nullptr) {
        tags_[slot] = tagOf(hash);
        ++size_;
    }
    entries_[slot] = entry;
}

TextMap::Entry TextMap::decode(const std::uint8_t *entry) {
    Entry decoded;
    decoded.key = checkedText(entry);
    decoded.value = checkedText(entry);
    return decoded;
}

std::size_t TextMap::slotFor(std::string_view key, std::size_t hash) const {
    const std::uint8_t tag = tagOf(hash);
    const std::size_t capacity = entries_.size();
    for (std::size_t slot = homeSlot(hash, capacity);; slot = slot + 1 == capacity ? 0 : slot + 1) {
        // Comparing tags first skips decoding the key of about 127 in 128 non-matching occupied
        // slots.
        if (tags_[slot] == 0 || (tags_[slot] == tag && decode(entries_[slot]).key == key)) {
            return slot;
        }
    }
}

void TextMap::rehash(std::size_t capacity) {
    // The new vectors start zeroed, so every slot is free. Tags carry over unchanged because a
    // key's hash does not depend on capacity.
    const auto oldEntries = std::exchange(entries_, std::vector<const std::uint8_t *>(capacity));
    const auto oldTags = std::exchange(tags_, std::vector<std::uint8_t>(capacity));
    for (std::size_t slot = 0; slot < oldEntries.size(); ++slot) {
        if (oldEntries[slot] != nullptr) {
            const std::string_view key = decode(oldEntries[slot]).key;
            const std::size_t to = slotFor(key, hashOf(key));
            entries_[to] = oldEntries[slot];
            tags_[to] = oldTags[slot];
        }
    }
}

} // namespace brevanelib
