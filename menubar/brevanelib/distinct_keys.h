// About how many distinct keys a run of map entries holds, counted in a few
// kilobytes whatever the number of entries: a HyperLogLog sketch over the
// keys' keyed hashes, within a few per cent. The reader sizes the map's
// table with it, so that the table follows the keys and not the entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brevanelib {

class DistinctKeys {
public:
    void add(std::string_view key);

    // The estimated number of distinct keys added; 0 when none was.
    std::size_t estimate() const;

private:
    // The hash's top bits pick a register; 2^12 of them make a standard
    // error of 1.6 %.
    static constexpr int kRegisterBits = 12;
    // Each register: the most leading zero bits (plus one) that the rest of
    // a hash picking it had.
    std::array<std::uint8_t, std::size_t{1} << kRegisterBits> ranks_{};
};

} // namespace brevanelib
