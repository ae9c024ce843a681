#include "text_map_reader.h"

#include "byte_buffer.h"
#include "definition_table.h"
#include "distinct_keys.h"
#include "stream_integer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace brevanelib {

namespace {

// Counts from 2^33 up are refused outright.
constexpr std::uint64_t kMessageSizeLimit = std::uint64_t{1} << 33;
// No more than this is reserved ahead of the bytes that have arrived, so a
// count that the source does not back cannot make the reader reserve it.
constexpr std::size_t kBodyPieceSize = std::size_t{10} * 1024 * 1024;
constexpr std::uint64_t kMaxListCount = std::uint64_t{1} << 30;
// Lower numbers are the format's own and cannot be defined by a stream.
constexpr std::int32_t kFirstStreamTypeNumber = 64;
constexpr std::int32_t kTextTypeNumber = 6;

bool readExactly(ByteSource &source, std::uint8_t *buffer, std::size_t size) {
    while (size > 0) {
        const std::size_t got = source.read(buffer, size);
        if (got == 0) {
            return false;
        }
        buffer += got;
        size -= got;
    }
    return true;
}

// The byte count in front of a message, read straight from the source and
// no further than its last byte.
bool readByteCount(ByteSource &source, std::uint64_t &count) {
    std::uint8_t bytes[8];
    if (!readExactly(source, bytes, 1)) {
        return false;
    }
    const int following = followingByteCount(bytes[0]);
    if (following < 0) {
        return false;
    }
    if (following == 0) {
        count = bytes[0];
        return true;
    }
    if (!readExactly(source, bytes, static_cast<std::size_t>(following))) {
        return false;
    }
    count = bigEndian(bytes, following);
    return true;
}

// Reads a message into `body`: its byte count, then the whole body, in
// pieces of at most kBodyPieceSize, so that a count which the source does not
// back reserves no more than one piece ahead of the bytes that have arrived.
// A large body that the source is known to hold (memory, a regular file) is
// reserved whole instead: a block that grows is moved, and its pages then
// cost about as much to touch again as fresh ones. Grown piece by piece, the
// status program takes about 1.6 times as long on an 11 MB registration
// (bench/registration_bench.sh, "brevanelib as a whole process").
bool readMessage(ByteSource &source, ByteBuffer &body) {
    std::uint64_t count = 0;
    if (!readByteCount(source, count) || count >= kMessageSizeLimit) {
        return false;
    }
    body.clear();
    if (count > kBodyPieceSize) {
        body.reserve(static_cast<std::size_t>(std::min(count, source.bytesAvailable())));
    }
    while (body.size() < count) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBodyPieceSize, count - body.size()));
        if (!readExactly(source, body.extend(piece), piece)) {
            return false;
        }
    }
    return true;
}

// Decodes the items of one message body, front to back.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool empty() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }
    const std::uint8_t *position() const { return rest_.data(); }

    bool readUnsigned(std::uint64_t &value) {
        if (rest_.empty()) {
            return false;
        }
        const int following = followingByteCount(rest_[0]);
        if (following < 0 || rest_.size() - 1 < static_cast<std::size_t>(following)) {
            return false;
        }
        value = following == 0 ? rest_[0] : bigEndian(rest_.data() + 1, following);
        rest_ = rest_.subspan(1 + static_cast<std::size_t>(following));
        return true;
    }

    // The lowest bit of the unsigned form is the sign: odd values stand for
    // the complement of the rest.
    bool readSigned(std::int64_t &value) {
        std::uint64_t raw = 0;
        if (!readUnsigned(raw)) {
            return false;
        }
        const std::uint64_t magnitude = raw >> 1;
        value = static_cast<std::int64_t>((raw & 1) != 0 ? ~magnitude : magnitude);
        return true;
    }

    // A type number inside a definition, which must fit in 32 bits.
    bool readTypeNumber(std::int32_t &value) {
        std::int64_t wide = 0;
        if (!readSigned(wide) || wide < INT32_MIN || wide > INT32_MAX) {
            return false;
        }
        value = static_cast<std::int32_t>(wide);
        return true;
    }

    // A view into the body; valid while the body lives.
    bool readText(std::string_view &text) {
        std::uint64_t length = 0;
        if (!readUnsigned(length) || length > rest_.size()) {
            return false;
        }
        text = std::string_view(reinterpret_cast<const char *>(rest_.data()),
                                static_cast<std::size_t>(length));
        rest_ = rest_.subspan(static_cast<std::size_t>(length));
        return true;
    }

private:
    std::span<const std::uint8_t> rest_;
};

// Reads one record of `fieldCount` fields, handing each present field's
// number to `readField`, which reads its value. Each field is introduced by
// a delta added to the field number, which starts at -1; a delta of 0 ends
// the record, and so does the end of the message.
template <typename ReadField> bool readRecord(Cursor &cursor, int fieldCount, ReadField readField) {
    int field = -1;
    while (!cursor.empty()) {
        std::uint64_t delta = 0;
        if (!cursor.readUnsigned(delta)) {
            return false;
        }
        if (delta == 0) {
            return true;
        }
        if (delta >= static_cast<std::uint64_t>(fieldCount - field)) {
            return false;
        }
        field += static_cast<int>(delta);
        if (!readField(field)) {
            return false;
        }
    }
    return true;
}

// A list of records, each read by `readElement`; every element needs at
// least one byte of the message left before it.
template <typename ReadElement> bool readList(Cursor &cursor, ReadElement readElement) {
    std::uint64_t count = 0;
    if (!cursor.readUnsigned(count) || count > kMaxListCount) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        if (cursor.empty() || !readElement()) {
            return false;
        }
    }
    return true;
}

bool skipText(Cursor &cursor) {
    std::string_view ignored;
    return cursor.readText(ignored);
}

bool skipTypeNumber(Cursor &cursor) {
    std::int32_t ignored = 0;
    return cursor.readTypeNumber(ignored);
}

// Fields: 0 name, 1 type number.
bool readCommonPart(Cursor &cursor) {
    return readRecord(cursor, 2, [&](int field) {
        return field == 0 ? skipText(cursor) : skipTypeNumber(cursor);
    });
}

// Fields: 0 common part, 1 element type number, 2 length.
bool readArrayDefinition(Cursor &cursor) {
    return readRecord(cursor, 3, [&](int field) {
        std::int64_t length = 0;
        switch (field) {
        case 0:
            return readCommonPart(cursor);
        case 1:
            return skipTypeNumber(cursor);
        default:
            return cursor.readSigned(length);
        }
    });
}

// Fields: 0 common part, 1 element type number.
bool readListDefinition(Cursor &cursor) {
    return readRecord(cursor, 2, [&](int field) {
        return field == 0 ? readCommonPart(cursor) : skipTypeNumber(cursor);
    });
}

// Fields: 0 name, 1 type number.
bool readFieldEntry(Cursor &cursor) {
    return readRecord(cursor, 2, [&](int field) {
        return field == 0 ? skipText(cursor) : skipTypeNumber(cursor);
    });
}

// Fields: 0 common part, 1 list of field entries.
bool readRecordDefinition(Cursor &cursor) {
    return readRecord(cursor, 2, [&](int field) {
        return field == 0 ? readCommonPart(cursor)
                          : readList(cursor, [&] { return readFieldEntry(cursor); });
    });
}

struct MapDefinition {
    std::int32_t keyType = 0;
    std::int32_t elementType = 0;
};

// Fields: 0 common part, 1 key type number, 2 element type number.
bool readMapDefinition(Cursor &cursor, MapDefinition &map) {
    return readRecord(cursor, 3, [&](int field) {
        switch (field) {
        case 0:
            return readCommonPart(cursor);
        case 1:
            return cursor.readTypeNumber(map.keyType);
        default:
            return cursor.readTypeNumber(map.elementType);
        }
    });
}

// Fields: 0 common part.
bool readCustomEncodingDefinition(Cursor &cursor) {
    return readRecord(cursor, 1, [&](int) { return readCommonPart(cursor); });
}

struct TypeDefinition {
    std::optional<MapDefinition> map;
    bool customEncoding = false;

    bool isTextMap() const {
        return map && map->keyType == kTextTypeNumber && map->elementType == kTextTypeNumber &&
               !customEncoding;
    }
};

// Fields, one per kind of type: 0 array, 1 list, 2 record, 3 map, 4 to 6
// three kinds of custom encoding.
bool readDefinition(Cursor &cursor, TypeDefinition &definition) {
    return readRecord(cursor, 7, [&](int field) {
        switch (field) {
        case 0:
            return readArrayDefinition(cursor);
        case 1:
            return readListDefinition(cursor);
        case 2:
            return readRecordDefinition(cursor);
        case 3:
            return readMapDefinition(cursor, definition.map.emplace());
        default:
            definition.customEncoding = true;
            return readCustomEncodingDefinition(cursor);
        }
    });
}

// About how many distinct keys the entries ahead of `cursor` hold, read up
// to the first that is not whole or the `most`th, whichever comes first.
std::size_t distinctKeysAhead(Cursor cursor, std::size_t most) {
    DistinctKeys distinct;
    std::size_t complete = 0;
    for (; complete < most; ++complete) {
        std::string_view key;
        std::string_view value;
        if (!cursor.readText(key) || !cursor.readText(value)) {
            break;
        }
        distinct.add(key);
    }
    // A little above the estimate, which may fall short by a few per cent;
    // never more than the entries.
    const std::size_t estimate = distinct.estimate();
    return std::min(complete, estimate + estimate / 16 + 1);
}

// The value of a map from text to text, after its head number: a 0 delta,
// the entry count, then key and value texts. Each entry goes into `map` as
// soon as it is complete; with the first, `map` takes over `body`, which the
// entries point into.
bool readTextMapValue(Cursor &cursor, ByteBuffer &body, TextMap &map) {
    std::uint64_t delta = 0;
    std::uint64_t count = 0;
    if (!cursor.readUnsigned(delta) || delta != 0 || !cursor.readUnsigned(count)) {
        return false;
    }
    // Counts from 2^63 up read as negative and hold no entries.
    const auto entries = static_cast<std::int64_t>(count);
    // The table is sized once, before the first entry goes in: grown step by
    // step, each step would read every key again. An entry takes two bytes
    // or more, which bounds the entries the body can hold; a table for that
    // many could cost many times the body (one tiny key repeated), so unless
    // it costs at most a quarter of the body's bytes, it is sized for an
    // estimate of the distinct keys, from a first pass over the entries.
    std::size_t room =
        entries > 0 ? static_cast<std::size_t>(std::min<std::uint64_t>(count, cursor.left() / 2))
                    : 0;
    if (TextMap::tableBytesFor(room) > cursor.left() / 4) {
        room = distinctKeysAhead(cursor, room);
    }
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::uint8_t *entry = cursor.position();
        std::string_view key;
        std::string_view value;
        if (!cursor.readText(key) || !cursor.readText(value)) {
            return false;
        }
        if (i == 0) {
            map.keep(std::exchange(body, ByteBuffer()));
            map.reserve(map.size() + room);
        }
        map.insertOrAssign(entry);
    }
    return true;
}

} // namespace

bool readTextMap(ByteSource &source, TextMap &map) {
    // The source's input goes on right after the last byte used, also when
    // reading fails.
    struct GiveBack {
        ByteSource &source;
        ~GiveBack() { source.giveBackReadAhead(); }
    } giveBack{source};
    DefinitionTable definitions;
    // One buffer serves every definition message; the value's body stays
    // with the map.
    ByteBuffer body;
    for (;;) {
        if (!readMessage(source, body)) {
            return false;
        }
        Cursor cursor(std::span(body.data(), body.size()));
        std::int64_t wideHead = 0;
        // An empty body fails here: it has no head number.
        if (!cursor.readSigned(wideHead)) {
            return false;
        }
        // Only the head number's low 32 bits count.
        const auto head = static_cast<std::int32_t>(static_cast<std::uint32_t>(wideHead));
        if (head >= 0) {
            return definitions.definesTextMap(head) && readTextMapValue(cursor, body, map);
        }
        const auto type = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(head));
        if (type < kFirstStreamTypeNumber) {
            return false;
        }
        TypeDefinition definition;
        if (!readDefinition(cursor, definition) || !cursor.empty() ||
            !definitions.add(type, definition.isTextMap())) {
            return false;
        }
    }
}

} // namespace brevanelib
