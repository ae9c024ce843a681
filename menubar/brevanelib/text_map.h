// A map from text to text as the registration stream holds it. The map keeps
// the message bodies it was read from, and each entry is a pointer to the
// entry's own bytes in them (key text, then value text, in the stream's
// encoding), so an entry costs no allocation and nine bytes of table (the
// pointer and one byte of hash tag) in an open-addressing table at most
// three quarters full.
#pragma once

#include "byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brevanelib {

class TextMap {
public:
    TextMap() = default;
    TextMap(TextMap &&other) noexcept;
    TextMap &operator=(TextMap &&other) noexcept;

    // The value stored under `key`; a view into this map.
    std::optional<std::string_view> find(std::string_view key) const;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Calls `visit(key, value)` for each entry, in no particular order.
    template <typename Visit> void forEach(Visit visit) const {
        for (std::size_t slot = 0; slot < capacity_; ++slot) {
            if (tags()[slot] != 0) {
                const Entry entry = decode(entries()[slot]);
                visit(entry.key, entry.value);
            }
        }
    }

    // What the reader fills the map with. `keep` hands over bytes whose
    // entries are added next; each entry added must lie in bytes kept and
    // have been checked to be a whole key text and value text. An entry whose
    // key is already present replaces the earlier one.
    void keep(ByteBuffer bytes);
    void reserve(std::size_t entries);
    void insertOrAssign(const std::uint8_t *entry);

private:
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    static Entry decode(const std::uint8_t *entry);

    // One block: `capacity_` entry pointers, then as many tags (0 for a
    // free slot).
    const std::uint8_t *const *entries() const {
        return reinterpret_cast<const std::uint8_t *const *>(slots_.data());
    }
    const std::uint8_t **entries() {
        return reinterpret_cast<const std::uint8_t **>(slots_.data());
    }
    const std::uint8_t *tags() const { return slots_.data() + capacity_ * sizeof(void *); }
    std::uint8_t *tags() { return slots_.data() + capacity_ * sizeof(void *); }
    // The slot holding `key`, or the free slot where it would go.
    std::size_t slotFor(std::string_view key, std::uint64_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<ByteBuffer> kept_;
    ByteBuffer slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace brevanelib
