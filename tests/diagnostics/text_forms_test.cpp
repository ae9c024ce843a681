// The text forms the upload and the reports write: report bodies and logged
// header values; the client identifier as the run and the upload copy it.
#include "OptionalText.h"
#include "ReportingService.h"
#include "RunStatusReport.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

const std::string fffd = "\xef\xbf\xbd";

// The one way the run and the upload take over the status library's text.
TEST(ClientId, CopiesRepairedUtf8AndFreesTheBlock) {
    const std::pair<const char *, std::string> cases[] = {
        {"agent-42", "agent-42"},
        {"", ""},
        {"ab\xff"
         "c\xe2\x82",
         "ab" + fffd + "c" + fffd},
        {"\xe2\x82"
         "A",
         fffd + "A"},
    };
    for (const auto &[text, copied] : cases) {
        SCOPED_TRACE(text);
        // The sanitizer build reports a block that is not freed.
        EXPECT_EQ(diagnostic_upload::copyClientId([text = text] { return ::strdup(text); }),
                  copied);
    }
    EXPECT_EQ(diagnostic_upload::copyClientId([]() -> char * { return nullptr; }), "");
}

TEST(RunStatusBody, ErrorAloneChoosesTheShape) {
    EXPECT_EQ(diagnostic_upload::runStatusBody("id/1", "completed", ""),
              "{\"rc_diagnostic_report\":{\"user_agent_id\":\"id\\/1\",\"status\":\"completed\"}}");
    EXPECT_EQ(diagnostic_upload::runStatusBody("", "", ""),
              "{\"rc_diagnostic_report\":{\"user_agent_id\":\"\",\"status\":\"\"}}");
    EXPECT_EQ(diagnostic_upload::runStatusBody("id", "shared", "The \"net\" is down"),
              "{\"error_message\":\"The \\\"net\\\" is down\"}");
}

TEST(OptionalText, WritesTheValueQuotedWithEscapes) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "nil"},
        {"", "Optional(\"\")"},
        {"it's \"x\" \\ y", "Optional(\"it's \\\"x\\\" \\\\ y\")"},
        {std::string("\0\t\n\r", 4), "Optional(\"\\0\\t\\n\\r\")"},
        {"\x01\x1b\x7f", "Optional(\"\\u{01}\\u{1B}\\u{7F}\")"},
        {"\xc2\x85\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80",
         "Optional(\"\\u{85}\xc2\xa0\xc3\xa9\xf0\x9f\x98\x80\")"},
    };
    for (const auto &[value, form] : cases) {
        EXPECT_EQ(diagnostic_upload::optionalTextForm(value), form);
    }
}

} // namespace
