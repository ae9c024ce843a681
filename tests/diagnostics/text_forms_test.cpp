// The text forms the upload and the reports write: UTF-8 repair (whole and in
// pieces), JSON strings, report bodies, logged header values and the
// multipart boundary; the client identifier as the run and the upload copy it.
#include "JsonText.h"
#include "MultipartForm.h"
#include "OptionalText.h"
#include "ReportingService.h"
#include "RunStatusReport.h"
#include "Utf8Text.h"
#include "temp_dir.h"
#include "uuid_form.h"

#include <QFile>

#include <cstring>

#include <gtest/gtest.h>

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

TEST(JsonText, EscapesLikeTheServiceExpects) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"a/b \"q\" \\", "\"a\\/b \\\"q\\\" \\\\\""},
        {"\n\r\t\b\f\x01\x1f", "\"\\n\\r\\t\\b\\f\\u0001\\u001f\""},
        {"\xc3\xa9\xe2\x80\xa8\x7f", "\"\xc3\xa9\xe2\x80\xa8\x7f\""},
        {"x\xff", "\"x" + fffd + "\""},
    };
    for (const auto &[text, json] : cases) {
        EXPECT_EQ(text::jsonStringEscapingSolidus(text), json);
    }
}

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

TEST(MultipartForm, BoundaryIsAFreshUpperCaseUuid) {
    network::MultipartForm first;
    const network::MultipartForm second;
    EXPECT_TRUE(testsupport::isUpperCaseUuid(first.boundary().toStdString()));
    EXPECT_NE(first.boundary(), second.boundary());
    EXPECT_EQ(first.contentType(), "multipart/form-data; boundary=" + first.boundary());
    // Without parts the body is the closing line alone.
    EXPECT_EQ(first.takeBody(), "--" + first.boundary() + "--\r\n");
}

// The file is read into the body as it is added; what follows it lands after
// it, also when it is more than the room kept behind the file.
TEST(MultipartForm, PartsFollowTheFileInTheOrderAdded) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "a.zip", std::string("zip\0\r\n", 6));
    QFile file(QString::fromStdString((folder / "a.zip").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    network::MultipartForm form;
    ASSERT_TRUE(form.addFilePart("file", "a\"b.zip", "application/octet-stream", file));
    const QByteArray longValue(10000, 'v');
    form.addTextPart("user_agent_id", longValue);
    const QByteArray b = form.boundary();
    EXPECT_EQ(
        form.takeBody(),
        "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a_b.zip\"\r\n" +
            "Content-Type: application/octet-stream\r\n\r\n" + QByteArray("zip\0\r\n", 6) +
            "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"user_agent_id\"\r\n\r\n" +
            longValue + "\r\n--" + b + "--\r\n");
    // Taking the body empties the form.
    EXPECT_EQ(form.takeBody(), "--" + b + "--\r\n");
}

} // namespace
