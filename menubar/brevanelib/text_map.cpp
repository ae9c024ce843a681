#include "text_map.h"

#include "sip_hash.h"
#include "stream_integer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace brevanelib {

namespace {

constexpr std::size_t kFirstCapacity = 16;
constexpr std::size_t kSlotBytes = sizeof(void *) + 1;

std::uint64_t hashOf(std::string_view key) {
    return sipHash24(processSipKey(), key);
}

// The high bits of the hash pick the slot, so that any capacity will do;
// seven low bits are the tag, whose top bit tells a used slot from a free one.
std::size_t homeSlot(std::uint64_t hash, std::size_t capacity) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * capacity) >> 64);
}

std::uint8_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint8_t>(0x80 | (hash & 0x7F));
}

// Room for `entries` with the table at most three quarters full.
std::size_t capacityFor(std::size_t entries) {
    return std::max(kFirstCapacity, entries + entries / 3 + 1);
}

// A text that was checked when its entry was stored: length, then bytes.
std::string_view checkedText(const std::uint8_t *&at) {
    const int following = followingByteCount(*at);
    const std::uint64_t length = following == 0 ? *at : bigEndian(at + 1, following);
    at += 1 + following;
    const std::string_view text(reinterpret_cast<const char *>(at),
                                static_cast<std::size_t>(length));
    at += length;
    return text;
}

} // namespace

TextMap::TextMap(TextMap &&other) noexcept
    : kept_(std::move(other.kept_)), slots_(std::move(other.slots_)),
      capacity_(std::exchange(other.capacity_, 0)), size_(std::exchange(other.size_, 0)) {}

TextMap &TextMap::operator=(TextMap &&other) noexcept {
    TextMap taken(std::move(other));
    std::swap(kept_, taken.kept_);
    std::swap(slots_, taken.slots_);
    std::swap(capacity_, taken.capacity_);
    std::swap(size_, taken.size_);
    return *this;
}

std::optional<std::string_view> TextMap::find(std::string_view key) const {
    if (size_ == 0) {
        return std::nullopt;
    }
    const std::size_t slot = slotFor(key, hashOf(key));
    if (tags()[slot] == 0) {
        return std::nullopt;
    }
    return decode(entries()[slot]).value;
}

void TextMap::keep(ByteBuffer bytes) {
    kept_.push_back(std::move(bytes));
}

void TextMap::reserve(std::size_t entries) {
    if (capacityFor(entries) > capacity_) {
        rehash(capacityFor(entries));
    }
}

void TextMap::insertOrAssign(const std::uint8_t *entry) {
    if (capacityFor(size_ + 1) > capacity_) {
        rehash(std::max(capacityFor(size_ + 1), 2 * capacity_));
    }
    const std::string_view key = decode(entry).key;
    const std::uint64_t hash = hashOf(key);
    const std::size_t slot = slotFor(key, hash);
    if (tags()[slot] == 0) {
        tags()[slot] = tagOf(hash);
        ++size_;
    }
    entries()[slot] = entry;
}

TextMap::Entry TextMap::decode(const std::uint8_t *entry) {
    Entry decoded;
    decoded.key = checkedText(entry);
    decoded.value = checkedText(entry);
    return decoded;
}

std::size_t TextMap::slotFor(std::string_view key, std::uint64_t hash) const {
    const std::uint8_t tag = tagOf(hash);
    for (std::size_t slot = homeSlot(hash, capacity_);;
         slot = slot + 1 == capacity_ ? 0 : slot + 1) {
        if (tags()[slot] == 0 || (tags()[slot] == tag && decode(entries()[slot]).key == key)) {
            return slot;
        }
    }
}

void TextMap::rehash(std::size_t capacity) {
    if (capacity > SIZE_MAX / kSlotBytes) {
        throw std::bad_alloc();
    }
    // A fresh buffer's bytes are zero: every tag starts free.
    ByteBuffer old = std::exchange(slots_, ByteBuffer());
    static_cast<void>(slots_.extend(capacity * kSlotBytes));
    const std::size_t oldCapacity = std::exchange(capacity_, capacity);
    const auto *oldEntries = reinterpret_cast<const std::uint8_t *const *>(old.data());
    const std::uint8_t *oldTags = old.data() + oldCapacity * sizeof(void *);
    for (std::size_t slot = 0; slot < oldCapacity; ++slot) {
        if (oldTags[slot] != 0) {
            const std::string_view key = decode(oldEntries[slot]).key;
            const std::size_t to = slotFor(key, hashOf(key));
            tags()[to] = oldTags[slot];
            entries()[to] = oldEntries[slot];
        }
    }
}

} // namespace brevanelib
