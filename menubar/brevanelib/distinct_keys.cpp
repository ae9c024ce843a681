#include "distinct_keys.h"

#include "sip_hash.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace brevanelib {

void DistinctKeys::add(std::string_view key) {
    const std::uint64_t hash = sipHash13(processSipKey(), key);
    const std::uint64_t rest = hash << kRegisterBits;
    const auto rank =
        static_cast<std::uint8_t>(rest == 0 ? 64 - kRegisterBits + 1 : std::countl_zero(rest) + 1);
    std::uint8_t &slot = ranks_[hash >> (64 - kRegisterBits)];
    slot = std::max(slot, rank);
}

std::size_t DistinctKeys::estimate() const {
    const auto registers = static_cast<double>(ranks_.size());
    double sum = 0;
    std::size_t empty = 0;
    for (const std::uint8_t rank : ranks_) {
        sum += std::ldexp(1.0, -rank);
        empty += rank == 0 ? 1 : 0;
    }
    // Flajolet et al.'s estimate, with its constant for this many registers;
    // for few keys, counting the empty registers is the closer one.
    const double alpha = 0.7213 / (1 + 1.079 / registers);
    double estimate = alpha * registers * registers / sum;
    if (estimate <= 2.5 * registers && empty > 0) {
        estimate = registers * std::log(registers / static_cast<double>(empty));
    }
    return static_cast<std::size_t>(std::llround(estimate));
}

} // namespace brevanelib
