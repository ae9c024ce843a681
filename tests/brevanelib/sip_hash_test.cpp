#include "sip_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The reference vectors' key 00 01 .. 0F and messages 00 01 .. (length-1),
// hashed by OpenSSL's SipHash with 1 compression and 3 finalization rounds:
// lengths around the 8-byte word, and the 4 bytes of a type number.
TEST(SipHash13, MatchesTheReferenceVectors) {
    const brevanelib::SipKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0xabac0158050fc4dc}, {4, 0xcf75576088d38328},  {7, 0xd3927d989bb11140},
        {8, 0x369095118d299a8e}, {15, 0xd320d86d2a519956}, {16, 0xcc4fdd1a7d908b66},
    };
    for (const auto &c : cases) {
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i) {
            message += static_cast<char>(i);
        }
        EXPECT_EQ(brevanelib::sipHash13(key, message), c.hash) << c.length << " bytes";
    }
}

} // namespace
