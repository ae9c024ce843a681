// Walking the records of a DNS message on the wire, as their data lengths
// lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brevanelib {

struct RecordWalk {
    // Every question and record that the header counts lies within the message.
    bool complete = false;
    // When complete: the TYPE of the additional section's last record, or
    // nothing when that section is empty.
    std::optional<std::uint16_t> lastAdditionalType;
    // When complete: where the first record starts (after the questions),
    // and where each record ends, by its data length, in message order.
    std::size_t recordsBegin = 0;
    std::vector<std::size_t> recordEnds;
};

// Walks the question entries, then the records of the answer, authority and
// additional sections. Names are skipped as written: a compression pointer
// ends a name and is not followed.
RecordWalk walkRecords(std::span<const std::uint8_t> message);

} // namespace brevanelib
