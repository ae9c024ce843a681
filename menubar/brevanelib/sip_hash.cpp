/*
 * Computes SipHash-1-3 over a byte string. The key seeds four state words. Each full eight-byte
 * block, and then a last block carrying the length byte, is mixed in with one round. Three final
 * rounds fold the state into one value. processSipKey draws the process-wide key once, from
 * getrandom or, if that fails, from the clock.
 */
#include "sip_hash.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/random.h>

namespace brevanelib {

namespace {

constexpr int kCompressionRounds = 1;
constexpr int kFinalizationRounds = 3;

struct State {
    std::uint64_t v0, v1, v2, v3;

    // One round of additions, rotations and xors across the four state words.
    void rounds(int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = std::rotl(v1, 13) ^ v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16) ^ v2;
            v0 += v3;
            v3 = std::rotl(v3, 21) ^ v0;
            v2 += v1;
            v1 = std::rotl(v1, 17) ^ v2;
            v2 = std::rotl(v2, 32);
        }
    }

    // The word enters v3 before the round and v0 after it.
    void compress(std::uint64_t word) {
        v3 ^= word;
        rounds(kCompressionRounds);
        v0 ^= word;
    }
};

// Up to eight bytes as a little-endian word, whatever this machine's order.
std::uint64_t littleEndian(const char *bytes, std::size_t count) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian machine the copy gives the same word as the loop would. Bytes past
        // count stay zero.
        std::memcpy(&word, bytes, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
        }
    }
    return word;
}

} // namespace

std::uint64_t sipHash13(const SipKey &key, std::string_view bytes) {
    State state{key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d,
                key.k0 ^ 0x6c7967656e657261, key.k1 ^ 0x7465646279746573};
    const char *at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; at += 8, left -= 8) {
        state.compress(littleEndian(at, 8));
    }
    // The last word holds the remaining bytes and the length's low byte.
    state.compress(littleEndian(at, left) | (std::uint64_t{bytes.size()} << 56));
    // Xoring 0xff into v2 sets the finalization rounds apart from the compression rounds.
    state.v2 ^= 0xff;
    state.rounds(kFinalizationRounds);
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

const SipKey &processSipKey() {
    static const SipKey key = [] {
        SipKey made;
        ssize_t got = 0;
        do {
            // Flags 0 read the kernel's random source and may block until it is ready; EINTR is
            // retried.
            got = ::getrandom(&made, sizeof made, 0);
        } while (got < 0 && errno == EINTR);
        // A failed call and a short read both take the fallback.
        if (got != static_cast<ssize_t>(sizeof made)) {
            // Without the kernel's randomness the clock still keeps the key
            // from being known in advance.
            made.k0 = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            // k1 is derived from k0 rotated by 29 bits, xored with the address of the local made.
            made.k1 = std::rotl(made.k0, 29) ^ reinterpret_cast<std::uintptr_t>(&made);
        }
        return made;
    }();
    return key;
}

} // namespace brevanelib
