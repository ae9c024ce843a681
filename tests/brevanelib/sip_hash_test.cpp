#include "sip_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The published test vectors: key 00 01 .. 0F, message 00 01 .. (length-1);
// lengths around the 8-byte word, and the 4 bytes of a type number.
TEST(SipHash24, MatchesThePublishedVectors) {
    const brevanelib::SipKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0x726fdb47dd0e0e31}, {4, 0xcf2794e0277187b7},  {7, 0xab0200f58b01d137},
        {8, 0x93f5f5799a932462}, {15, 0xa129ca6149be45e5}, {16, 0x3f2acc7f57c29bdb},
    };
    for (const auto &c : cases) {
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i) {
            message += static_cast<char>(i);
        }
        EXPECT_EQ(brevanelib::sipHash24(key, message), c.hash) << c.length << " bytes";
    }
}

} // namespace
