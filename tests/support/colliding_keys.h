// Keys and type numbers that collide under the standard library's unkeyed
// hash (libstdc++'s std::hash of bytes), as whoever writes a registration
// file could choose them: a table indexed by that hash would start them all
// in a few slots. Each is checked against std::hash itself, so a standard
// library with another hash makes these throw rather than quietly collide
// no more.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

namespace collision {

// libstdc++'s hash of bytes on 64-bit targets, with its default seed.
inline constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
inline constexpr std::uint64_t kSeed = 0xc70f6907;

inline constexpr std::uint64_t inverseOf(std::uint64_t odd) {
    std::uint64_t inverse = odd; // Newton's steps, each doubling the correct bits
    for (int i = 0; i < 6; ++i) {
        inverse *= 2 - odd * inverse;
    }
    return inverse;
}

inline constexpr std::uint64_t shiftMix(std::uint64_t value) {
    return value ^ (value >> 47); // its own inverse
}

inline std::size_t standardHash(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

// The standard hash of 4 bytes, inline, for searching many numbers quickly.
inline std::uint64_t standardHashOf4Bytes(std::uint32_t word) {
    const std::uint64_t hash = ((kSeed ^ (4 * kMul)) ^ word) * kMul;
    return shiftMix(shiftMix(hash) * kMul);
}

} // namespace collision

// `count` keys of 8 bytes whose standard hashes are 0, 1, 2, ...: all share
// their top bits, the ones a table picks its slot with. Each key is the hash
// run backwards from its value.
inline std::vector<std::string> keysCollidingInStandardHash(std::size_t count) {
    using namespace collision;
    constexpr std::uint64_t inverse = inverseOf(kMul);
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::uint64_t target = 0; target < count; ++target) {
        const std::uint64_t beforeFinal = shiftMix(shiftMix(target) * inverse);
        const std::uint64_t mixedWord = (beforeFinal * inverse) ^ (kSeed ^ (8 * kMul));
        const std::uint64_t word = shiftMix(mixedWord * inverse) * inverse;
        std::string key(8, '\0');
        std::memcpy(key.data(), &word, sizeof word);
        if (standardHash(key) != target) {
            throw std::logic_error("the standard hash is not the one these keys collide in");
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// `count` type numbers from 64 up whose standard hashes of their 4 bytes
// (in this machine's order) end in `lowBits` zero bits: the bits a table
// with a power-of-two size masks its slot from.
inline std::vector<std::int32_t> numbersCollidingInStandardHash(std::size_t count, int lowBits) {
    using namespace collision;
    const std::uint64_t mask = (std::uint64_t{1} << lowBits) - 1;
    std::vector<std::int32_t> numbers;
    numbers.reserve(count);
    for (std::uint32_t number = 64; number <= INT32_MAX && numbers.size() < count; ++number) {
        if ((standardHashOf4Bytes(number) & mask) == 0) {
            const std::string_view bytes(reinterpret_cast<const char *>(&number), sizeof number);
            if ((standardHash(bytes) & mask) != 0) {
                throw std::logic_error("the standard hash is not the one these numbers collide in");
            }
            numbers.push_back(static_cast<std::int32_t>(number));
        }
    }
    return numbers;
}

} // namespace testsupport
