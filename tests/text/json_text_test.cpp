// JSON string literals as the reporting service reads them.
#include "JsonText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// The bytes the expected output carries where the escaper replaces input it does not accept.
const std::string fffd = "\xef\xbf\xbd";

TEST(JsonText, EscapesLikeTheServiceExpects) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"a/b \"q\" \\", "\"a\\/b \\\"q\\\" \\\\\""},
        {"\n\r\t\b\f\x01\x1f", "\"\\n\\r\\t\\b\\f\\u0001\\u001f\""},
        {"\xc3\xa9\xe2\x80\xa8\x7f", "\"\xc3\xa9\xe2\x80\xa8\x7f\""},
        {"x\xff", "\"x" + fffd + "\""},
    };
    for (const auto &[input, json] : cases) {
        EXPECT_EQ(text::jsonStringEscapingSolidus(input), json);
    }
}

} // namespace
