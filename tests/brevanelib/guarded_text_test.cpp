/*
 * Checks guardedText, which runs a text-producing function and, when it throws, returns the text
 * that the fallback builds from the failure's message. A std::bad_alloc is not turned into text,
 * whether the producer or the fallback throws it: the process exits with code 2 after printing
 * exactly one out-of-memory line.
 */
#include "guarded_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using brevanelib::guardedText;

// The prefix marks each expected string as having come through the fallback rather than from the
// producer.
std::string fallback(const char *what) {
    return std::string("fell back: ") + what;
}

TEST(GuardedText, AFailureBecomesTheFallbacksText) {
    const struct {
        const char *name;
        std::function<std::string()> produce;
        std::string expected;
    } cases[] = {
        {"made", [] { return std::string("text"); }, "text"},
        {"standard exception", []() -> std::string { throw std::runtime_error("no socket"); },
         "fell back: no socket"},
        {"anything else thrown", []() -> std::string { throw 7; }, "fell back: unknown failure"},
    };
    for (const auto &c : cases) {
        // Every case shares one fallback. The int thrown by the third case has no message, so it
        // reaches the fallback as the fixed text "unknown failure".
        EXPECT_EQ(guardedText(c.produce, fallback), c.expected) << c.name;
    }
}

TEST(GuardedTextDeathTest, RunningOutOfMemoryEndsTheProcessWithItsMessage) {
    const auto outOfMemory = []() -> std::string { throw std::bad_alloc(); };
    EXPECT_EXIT(guardedText(outOfMemory, fallback), testing::ExitedWithCode(2),
                "^runtime: out of memory\n$");
    EXPECT_EXIT(guardedText([]() -> std::string { throw std::runtime_error("x"); },
                            [](const char *) -> std::string { throw std::bad_alloc(); }),
                testing::ExitedWithCode(2), "^runtime: out of memory\n$");
}

} // namespace
