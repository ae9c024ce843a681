#include "sip_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The published test vectors: key 00 01 .. 0F, message 00 01 .. (length-1).
TEST(SipHash24, MatchesThePublishedVectors) {
    const brevanelib::SipKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0x726fdb47dd0e0e31},
        {15, 0xa129ca6149be45e5},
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
