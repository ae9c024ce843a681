/*
 * Checks that copyToResultBlock copies the text's bytes plus one NUL into a block freed with free,
 * requests the size plus one from its allocator, and exits with status 2 when the allocator fails.
 */
#include "result_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(ResultBlock, HoldsTheTextAndOneNulByte) {
    // The split literal keeps the hex escape from taking in the b, giving the 3 bytes a, 0xFF, b.
    const std::string text("a\xff"
                           "b",
                           3);
    char *block = brevanelib::copyToResultBlock(text);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, text.data(), text.size()), 0);
    EXPECT_EQ(block[text.size()], '\0');
    std::free(block);
}

TEST(ResultBlock, EmptyTextIsAOneByteBlock) {
    // Static, so the captureless allocator lambda can record the size it was asked for.
    static std::size_t requested = 0;
    char *block = brevanelib::copyToResultBlock("", [](std::size_t size) {
        requested = size;
        return std::malloc(size);
    });
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(requested, 1u);
    EXPECT_EQ(block[0], '\0');
    std::free(block);
}

TEST(ResultBlockDeathTest, FailingAllocatorEndsTheProcessWithTheRuntimeMessage) {
    EXPECT_EXIT(brevanelib::copyToResultBlock("x", [](std::size_t) -> void * { return nullptr; }),
                testing::ExitedWithCode(2), "^runtime: C malloc failed\n$");
}

} // namespace
