// UTF-8 checks and repair, of a whole text and of one that comes in pieces.
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

const std::string fffd = "\xef\xbf\xbd";

TEST(Utf8Text, ReplacesEachMaximalIllFormedSubpart) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xc3\xa9 \xf0\x9f\x98\x80", "plain \xc3\xa9 \xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         "a" + fffd + "b"},
        {"\xe2\x82"
         "A",
         fffd + "A"},                                    // cut three-byte sequence: one
        {"\xf0\x9f\x98", fffd},                          // cut at the end: one
        {"\xc0\xaf", fffd + fffd},                       // overlong: each byte
        {"\xed\xa0\x80", fffd + fffd + fffd},            // surrogate: each byte
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\x80\x80", fffd + fffd},
    };
    for (const auto &[input, repaired] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(text::repairUtf8(input), repaired);
        EXPECT_EQ(text::isValidUtf8(input), input == repaired);
    }
}

// Cut anywhere, the pieces repair to what the whole repairs to.
TEST(Utf8Text, RepairInPiecesMatchesTheWhole) {
    const std::string inputs[] = {
        "a\xe2\x82\xacz\xf0\x9f\x98\x80",           "\xe2\x82Z\xe2",    "x\xf0\x9f\x98",
        "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\x80", "\xc3\xc3\xa9\xff",
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input);
        const std::string whole = text::repairUtf8(input);
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            text::Utf8Repair repair;
            std::string pieces(repair.next(std::string_view(input).substr(0, cut)));
            pieces.append(repair.next(std::string_view(input).substr(cut)));
            pieces.append(repair.finish());
            EXPECT_EQ(pieces, whole) << "cut at " << cut;
        }
        text::Utf8Repair byteWise;
        std::string bytes;
        for (const char c : input) {
            bytes.append(byteWise.next(std::string_view(&c, 1)));
        }
        bytes.append(byteWise.finish());
        EXPECT_EQ(bytes, whole);
    }
}

} // namespace
