// A map from text to text as the registration stream holds it. The map keeps
// the message bodies it was read from, and each entry is a pointer to the
// entry's own bytes in them (key text, then value text, in the stream's
// encoding). An entry costs no allocation of its own, only a slot of an
// open-addressing table at most three quarters full: the pointer and one
// byte of the key's hash, so that probing passes over most other keys
// without reading them from the bodies.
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
    // The value stored under `key`; a view into this map.
    std::optional<std::string_view> find(std::string_view key) const;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The slots of the table, free ones included: what the entries cost
    // beside the bodies they lie in.
    std::size_t slotCount() const { return entries_.size(); }

    // The most slots a lookup of a present key passes over, its own
    // included: what keys that collide in the hash would make long.
    std::size_t longestProbe() const;

    // Calls `visit(key, value)` for each entry, in no particular order.
    template <typename Visit> void forEach(Visit visit) const {
        for (const std::uint8_t *entry : entries_) {
            if (entry != nullptr) {
                const Entry decoded = decode(entry);
                visit(decoded.key, decoded.value);
            }
        }
    }

    // What the reader fills the map with. `keep` hands over bytes whose
    // entries are added next; each entry added must lie in bytes kept and
    // have been checked to be a whole key text and value text. An entry whose
    // key is already present replaces the earlier one.
    void keep(ByteBuffer bytes);
    void reserve(std::size_t entries);
    // What the table costs once reserved for `entries`.
    static std::size_t tableBytesFor(std::size_t entries);
    void insertOrAssign(const std::uint8_t *entry);

private:
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    static Entry decode(const std::uint8_t *entry);

    // The slot holding `key`, or the free slot where it would go.
    std::size_t slotFor(std::string_view key, std::size_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<ByteBuffer> kept_;
    // Slot by slot: the entry, or null for a free slot; and its tag, 0 for a
    // free slot.
    std::vector<const std::uint8_t *> entries_;
    std::vector<std::uint8_t> tags_;
    std::size_t size_ = 0;
};

} // namespace brevanelib
