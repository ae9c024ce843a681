/*
 * Tests appendScriptSafeJsonString and encodeStatusRecord. appendScriptSafeJsonString appends text
 * as a quoted JSON string. It escapes quote, backslash and controls, and also <, >, & and the line
 * and paragraph separators. encodeStatusRecord writes a TrayStatusResponse as one JSON object with
 * its members in a fixed order. The string encoder works byte by byte: valid UTF-8 passes through
 * unchanged, and each invalid byte becomes U+FFFD.
 */
#include "json_text.h"
#include "status_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string encoded(std::string_view text) {
    // Starting from an empty string makes the result show exactly what one call appends, both
    // quotes included.
    std::string out;
    brevanelib::appendScriptSafeJsonString(out, text);
    return out;
}

TEST(JsonText, EscapesByteByByte) {
    struct Case {
        const char *name;
        std::string text;
        std::string json;
    };
    const std::vector<Case> cases{
        {"empty", "", R"("")"},
        {"printable ASCII and DEL stay", "az AZ 09 !#$%'()*+,-./:;=?@[]^_`{|}~\x7f",
         "\"az AZ 09 !#$%'()*+,-./:;=?@[]^_`{|}~\x7f\""},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"short escapes", "\n\r\t", R"("\n\r\t")"},
        {"backspace and form feed take the long form", "\b\f", R"("\u0008\u000c")"},
        {"other controls", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"HTML characters", "<a&b>", R"("\u003ca\u0026b\u003e")"},
        {"two-, three- and four-byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"edges of the code space", "\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEE\x80\x80",
         "\"\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEE\x80\x80\""},
        {"replacement character itself", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
        {"line and paragraph separators", "a\xE2\x80\xA8z\xE2\x80\xA9", R"("a\u2028z\u2029")"},
        {"lone continuation byte", "a\x80z", R"("a\ufffdz")"},
        {"byte that never starts UTF-8", "\xC0\xC1\xF5\xFF", R"("\ufffd\ufffd\ufffd\ufffd")"},
        // Each byte of a bad sequence is replaced on its own; decoding resumes
        // at the next byte.
        {"overlong two-byte form", "\xC0\xAF", R"("\ufffd\ufffd")"},
        {"overlong three-byte form", "\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"truncated at the end", "\xE2\x82", R"("\ufffd\ufffd")"},
        {"truncated before ASCII", "\xF0\x9F\x98z", R"("\ufffd\ufffd\ufffdz")"},
        {"bad byte before a good sequence", "\xE2\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
        {"Latin-1 text", "caf\xE9", R"("caf\ufffd")"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encoded(c.text), c.json) << c.name;
    }
}

TEST(StatusRecordJson, NewRecordHasAllMembersInOrder) {
    // A default record gives empty strings and false flags. The key order, from error to
    // allowSharingDiagnostics, is fixed.
    EXPECT_EQ(brevanelib::encodeStatusRecord({}),
              R"({"error":"","version":"","hostname":"","api_sync":"","isRunning":false,)"
              R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
              R"("allowSharingDiagnostics":false})");
}

TEST(StatusRecordJson, WritesEveryFieldUnderItsKey) {
    brevanelib::TrayStatusResponse record;
    record.Error = "reply from [::1]:53 > limit";
    record.Version = "3.1.4";
    record.Hostname = "host\\\"name";
    record.LastApiSync = "2024-05-06T07:08:09Z";
    record.IsRunning = true;
    record.AllowSharingDiagnostics = true;
    EXPECT_EQ(brevanelib::encodeStatusRecord(record),
              R"({"error":"reply from [::1]:53 \u003e limit","version":"3.1.4",)"
              R"("hostname":"host\\\"name","api_sync":"2024-05-06T07:08:09Z","isRunning":true,)"
              R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
              R"("allowSharingDiagnostics":true})");
}

} // namespace
