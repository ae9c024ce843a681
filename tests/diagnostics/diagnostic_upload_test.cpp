// The upload of a diagnostic archive and the run-status reports, end to end
// against a real local HTTPS server.
#include "RunStatusReport.h"
#include "UploadArchive.h"
#include "upload_fixture.h"
#include "uuid_form.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::HttpsServer;
using testsupport::RecordedRequest;
using testsupport::RecordingPrinter;
using testsupport::ServerRule;
using namespace std::chrono_literals;
using namespace std::string_literals;

// The upload endpoint path. Remote uploads add the report id as a query value; local uploads send
// the path alone.
const std::string uploadPath = "/v1/rc_diagnostic_reports/upload";

// The body as the reporting service expects it, spelled out line by line.
std::string expectedBody(const std::string &boundary, const std::string &fileName,
                         const std::string &archive, const std::string &clientId) {
    // The expected body is a file part with the file name and the raw archive bytes, then a
    // user_agent_id part with the identifier. Each part opens with "--" and the boundary, the body
    // closes with "--" and the boundary followed by "--", and every line ends in CRLF.
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
           fileName + "\"\r\n" + "Content-Type: application/octet-stream\r\n" + "\r\n" + archive +
           "\r\n" + "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"user_agent_id\"\r\n" + "\r\n" + clientId +
           "\r\n" + "--" + boundary + "--\r\n";
}

// The boundary named by the request's Content-Type, checked for its form.
std::string boundaryOf(const RecordedRequest &request) {
    const std::string prefix = "multipart/form-data; boundary=";
    const std::string value = request.header("Content-Type").value_or("");
    EXPECT_EQ(value.substr(0, prefix.size()), prefix);
    // std::min keeps substr in range when the header is shorter than the prefix. A malformed
    // header then yields an empty boundary instead of throwing std::out_of_range.
    std::string boundary = value.substr(std::min(prefix.size(), value.size()));
    // The boundary must have the form of an upper-case UUID; the streamed value shows the whole
    // header on failure.
    EXPECT_TRUE(testsupport::isUpperCaseUuid(boundary)) << value;
    return boundary;
}

class DiagnosticUploadTest : public testsupport::UploadTest {
protected:
    // Writes the bytes to archives/<name> under the test folder and returns that path for
    // uploadArchive.
    std::filesystem::path archive(const std::string &name, const std::string &bytes) {
        auto path = folder_ / "archives" / name;
        testsupport::writeFile(path, bytes);
        return path;
    }

    // Uploads in local mode and waits until the completion has returned;
    // callers stop when it did not.
    testing::AssertionResult upload(const std::string &baseUrl, const std::filesystem::path &file) {
        // false selects local mode, so the report id passed here is not used in the address or in
        // any report.
        auto task = diagnostic_upload::uploadArchive(service(baseUrl), file, false, "ignored");
        // A null task means the upload never started, as happens for a bad address or an
        // unreadable archive.
        if (task == nullptr) {
            return testing::AssertionFailure() << "the upload did not start";
        }
        if (!task->wait(20s)) {
            return testing::AssertionFailure() << "the upload did not end within 20 seconds";
        }
        return testing::AssertionSuccess();
    }
};

// What one case feeds in (file name, archive bytes, client id), and the file name and identifier
// expected on the wire.
struct BodyCase {
    const char *what;
    std::string fileName;
    std::string archive;
    std::string clientId;
    std::string fileNameSent;
    std::string clientIdSent;
};

TEST_F(DiagnosticUploadTest, PostsTheArchiveAndIdentifierByteForByte) {
    // The s suffix keeps the embedded zero byte. The CRLF and "--" inside check that archive bytes
    // are sent raw and are not read as part boundaries.
    const std::string binary = "PK\x03\x04\0\r\n--\r\n\xff\xfe zip"s;
    // Double quotes in the file name become underscores, so the quoted filename parameter stays
    // intact. A non-ASCII name passes unchanged. Each ill-formed byte sequence in the identifier
    // is replaced in the sent text instead of being dropped.
    const BodyCase cases[] = {
        {"plain", "vornquist-logfiles-2024-03-05 14-07-09 GMT+1.zip", binary, "agent-42",
         "vornquist-logfiles-2024-03-05 14-07-09 GMT+1.zip", "agent-42"},
        {"empty archive and identifier", "empty.zip", "", "", "empty.zip", ""},
        {"quotes in the file name", "a\"b\"c.zip", "x", "id", "a_b_c.zip", "id"},
        {"non-ASCII file name", "logs 2024 M\xc3\x84Z \xe2\x80\x9cq\xe2\x80\x9d.zip", "x", "id",
         "logs 2024 M\xc3\x84Z \xe2\x80\x9cq\xe2\x80\x9d.zip", "id"},
        {"ill-formed identifier", "a.zip", "x",
         "ab\xff\xfe"
         "c\xe2\x82",
         "a.zip",
         "ab\xef\xbf\xbd\xef\xbf\xbd"
         "c\xef\xbf\xbd"},
    };
    // One server answers every case, so each round compares request counts before and after its
    // own upload.
    HttpsServer server(certificates_, {ServerRule{"POST", uploadPath, 200, {}, "ok"}});
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The identifier that the next upload will fetch.
        clientId_.value = c.clientId;
        const std::size_t before = server.requests().size();
        ASSERT_TRUE(upload(server.baseUrl(), archive(c.fileName, c.archive)));

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const RecordedRequest &request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, uploadPath);
        const std::string boundary = boundaryOf(request);
        EXPECT_EQ(request.body, expectedBody(boundary, c.fileNameSent, c.archive, c.clientIdSent));
    }
}

// The identifier is fetched once the archive is in memory: whatever happens
// to the file from then on, the whole archive as read goes out.
TEST_F(DiagnosticUploadTest, TheClientIdentifierIsFetchedAfterTheArchiveIsRead) {
    HttpsServer server(certificates_, {ServerRule{"POST", uploadPath, 200, {}, "ok"}});
    const std::string original = "PK\x03\x04 the whole archive";
    const auto file = archive("a.zip", original);
    diagnostic_upload::ReportingService changing = service(server.baseUrl());
    // The client-id source cuts the file to 2 bytes when it is called. The body must still carry
    // the whole original, which proves the archive was read into memory before the identifier was
    // fetched.
    changing.clientId = [&file] {
        std::filesystem::resize_file(file, 2);
        return strdup("agent-7");
    };
    auto task = diagnostic_upload::uploadArchive(changing, file, false, "");
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->wait(20s));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body,
              expectedBody(boundaryOf(requests[0]), "a.zip", original, "agent-7"));
}

// The same file uploaded twice must get two different boundaries.
TEST_F(DiagnosticUploadTest, EachUploadHasItsOwnBoundary) {
    HttpsServer server(certificates_, {ServerRule{"POST", uploadPath, 200, {}, "ok"}});
    const auto file = archive("a.zip", "same bytes");
    ASSERT_TRUE(upload(server.baseUrl(), file));
    ASSERT_TRUE(upload(server.baseUrl(), file));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(boundaryOf(requests[0]), boundaryOf(requests[1]));
}

// A server answer, and the exact lines the printer must receive for it, in order.
struct AnswerCase {
    const char *what;
    ServerRule answer;
    std::vector<std::string> printed;
};

// Each case gets its own printer and server, so lines from earlier cases cannot mix in. Printed
// lines are: the status code; each header as name = Optional("value") with quotes, backslashes and
// tabs escaped; then the body when it is not empty.
TEST_F(DiagnosticUploadTest, LogsTheAnswerFromTheClientsThread) {
    // Content-Length lines come from the server's own header. A header with a non-UTF-8 name is
    // dropped while the other headers stay. Trailer fields of a chunked body are not listed, and
    // ill-formed body bytes are replaced rather than dropped.
    const AnswerCase cases[] = {
        {"success",
         {"", "", 200, {{"X-Note", "say \"hi\" \\ then\ttab"}}, "{\"status\":\"ok\"}"},
         {"statusCode = 200", "X-Note = Optional(\"say \\\"hi\\\" \\\\ then\\ttab\")",
          "Content-Length = Optional(\"15\")", "{\"status\":\"ok\"}"}},
        {"server error with a body ending in a line feed",
         {"", "", 500, {}, "boom\n"},
         {"statusCode = 500", "Content-Length = Optional(\"5\")", "boom\n"}},
        {"empty body",
         {"", "", 204, {}, ""},
         {"statusCode = 204", "Content-Length = Optional(\"0\")"}},
        {"ill-formed UTF-8 body",
         {"",
          "",
          200,
          {},
          "a\xff"
          "b\xe2\x82"},
         {"statusCode = 200", "Content-Length = Optional(\"5\")",
          "a\xef\xbf\xbd"
          "b\xef\xbf\xbd"}},
        {"a header name that is not UTF-8 is skipped alone",
         {"", "", 200, {{"X-\xff", "bad"}, {"X-Good", "yes"}}, "ok"},
         {"statusCode = 200", "X-Good = Optional(\"yes\")", "Content-Length = Optional(\"2\")",
          "ok"}},
        {"a chunked body's trailer fields are no header lines",
         {"", "", 200, {}, "ok", false, false, {{"X-Trailer", "t"}}},
         {"statusCode = 200", "Transfer-Encoding = Optional(\"chunked\")", "ok"}},
    };
    const auto file = archive("a.zip", "zip");
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPrinter printer;
        HttpsServer server(certificates_, {c.answer});
        auto task = diagnostic_upload::uploadArchive(
            diagnostic_upload::ReportingService{server.baseUrl(), clientId_.source(),
                                                printer.printer(), &client_},
            file, false, "");
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(task->wait(20s));
        EXPECT_EQ(printer.texts(), c.printed);
        // Every printer call must come from a thread other than the test's own thread.
        for (const auto thread : printer.threads()) {
            EXPECT_NE(thread, std::this_thread::get_id());
        }
    }
}

// An answer whose head does not arrive whole is a failed upload: none of it
// is logged as if the answer had come, and a remote run reports the cause.
TEST_F(DiagnosticUploadTest, AnAnswerWithTooLargeAHeadIsAFailedUpload) {
    // Two ways to overflow the answer's head: 6,000 header lines, or a single 200 KB line. Local
    // mode must log none of the answer, and remote mode must send the matching reason in a PATCH.
    const struct {
        const char *what;
        testsupport::HeaderList fields;
        std::string reason;
    } cases[] = {
        {"6,000 header lines", testsupport::manyHeaderFields(6000), "Too large response headers: "},
        {"one header line of 200 KB",
         {{"X-Big", std::string(200000, 'b')}},
         "Too large response header line"},
    };
    const auto file = archive("a.zip", "zip");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HttpsServer server(certificates_, {ServerRule{"POST", uploadPath, 200, c.fields, "stored"},
                                           ServerRule{"PATCH", "", 200, {}, "ok"}});
        const std::vector<std::string> before = printer_.texts();
        ASSERT_TRUE(upload(server.baseUrl(), file));
        const std::vector<std::string> after = printer_.texts();
        // The streamed part is built only when the check fails. It names the first extra line and
        // how many more followed.
        EXPECT_EQ(after.size(), before.size())
            << after[before.size()] << " and " << after.size() - before.size() - 1 << " more lines";

        auto remote =
            diagnostic_upload::uploadArchive(service(server.baseUrl()), file, true, "rpt-1");
        ASSERT_NE(remote, nullptr);
        // waitUntil lets requests arrive until the last recorded one is a PATCH, which is the
        // error report from the remote upload.
        const auto requests = server.waitUntil(
            [](const auto &found) { return !found.empty() && found.back().method == "PATCH"; });
        ASSERT_FALSE(requests.empty());
        // Only the start of the body is pinned: the error_message key and the reason; anything
        // after the reason is free.
        EXPECT_EQ(requests.back().body.rfind("{\"error_message\":\"" + c.reason, 0), 0u)
            << requests.back().body;
    }
}

// Two local failures that print nothing. The first is a server whose certificates the client does
// not trust, so the handshake fails before any request is recorded. The second is a server whose
// rule carries the true flag used by the dropped-connection cases below.
TEST_F(DiagnosticUploadTest, LocalFailuresPrintNothing) {
    const auto file = archive("a.zip", "zip");

    const testsupport::TestCertificates stranger =
        testsupport::TestCertificates::make(folder_ / "stranger");
    HttpsServer untrusted(stranger, {ServerRule{}});
    ASSERT_TRUE(upload(untrusted.baseUrl(), file));
    EXPECT_TRUE(untrusted.requests().empty());

    HttpsServer closing(certificates_, {ServerRule{"", "", 200, {}, "", true}});
    ASSERT_TRUE(upload(closing.baseUrl(), file));

    EXPECT_TRUE(printer_.texts().empty());
}

// An address containing a space is rejected before the client id is fetched. A missing file and a
// folder both count as unreadable archives, and each of these three calls returns null.
TEST_F(DiagnosticUploadTest, NothingIsSentWithoutAValidAddressOrAReadableArchive) {
    HttpsServer server(certificates_, {ServerRule{}});
    EXPECT_EQ(diagnostic_upload::uploadArchive(service("https://exa mple.invalid"),
                                               archive("a.zip", "x"), false, ""),
              nullptr);
    EXPECT_EQ(clientId_.calls, 0);
    EXPECT_EQ(diagnostic_upload::uploadArchive(service(server.baseUrl()), folder_ / "missing.zip",
                                               false, ""),
              nullptr);
    EXPECT_EQ(
        diagnostic_upload::uploadArchive(service(server.baseUrl()), folder_.path(), false, ""),
        nullptr);
    // The pause gives any stray request time to arrive before the check that the server saw none.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(server.requests().empty());
}

struct AddressCase {
    std::string reportID;
    std::string uploadTarget;
    std::string reportTarget;
};

// Report ids are percent-encoded, so they stay a single path segment or query value. Letters,
// digits and - . _ ~ pass unchanged; slash, ?, =, &, #, space, %, + and each non-ASCII byte are
// encoded. An empty id leaves an empty segment and an empty query value.
TEST_F(DiagnosticUploadTest, ReportIdentifiersStayOnePathSegmentOrQueryValue) {
    const AddressCase cases[] = {
        {"", uploadPath + "?rc_diagnostic_report_id=", "/v1/rc_diagnostic_reports/"},
        {"rpt-42_A.b~", uploadPath + "?rc_diagnostic_report_id=rpt-42_A.b~",
         "/v1/rc_diagnostic_reports/rpt-42_A.b~"},
        {"../a/b?c=1&d#e f%+\xc3\xa9",
         uploadPath + "?rc_diagnostic_report_id=..%2Fa%2Fb%3Fc%3D1%26d%23e%20f%25%2B%C3%A9",
         "/v1/rc_diagnostic_reports/..%2Fa%2Fb%3Fc%3D1%26d%23e%20f%25%2B%C3%A9"},
    };
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "ok"}});
    const auto file = archive("a.zip", "zip");
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.reportID);
        const std::size_t before = server.requests().size();
        auto report = diagnostic_upload::sendRunStatusReport(service(server.baseUrl()), c.reportID,
                                                             "completed", "");
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->wait(20s));
        auto upload =
            diagnostic_upload::uploadArchive(service(server.baseUrl()), file, true, c.reportID);
        ASSERT_NE(upload, nullptr);
        ASSERT_TRUE(upload->wait(20s));
        // The upload's completion sends "shared" to the same report address.
        const auto requests = server.waitForRequests(before + 3);
        ASSERT_EQ(requests.size(), before + 3);
        EXPECT_EQ(requests[before].target, c.reportTarget);
        EXPECT_EQ(requests[before + 1].target, c.uploadTarget);
        EXPECT_EQ(requests[before + 2].target, c.reportTarget);
    }
    // The ids "." and ".." would act as dot segments in the path, so no report task is created for
    // them.
    for (const std::string dots : {".", ".."}) {
        EXPECT_EQ(diagnostic_upload::sendRunStatusReport(service(server.baseUrl()), dots, "x", ""),
                  nullptr);
    }
}

TEST_F(DiagnosticUploadTest, LocalModeLeavesTheAddressAloneAndSendsNoReport) {
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "ok"}});
    ASSERT_TRUE(upload(server.baseUrl(), archive("a.zip", "zip")));
    // The pause leaves time for a report that must not come. Only the upload, with no query, may
    // reach the server.
    std::this_thread::sleep_for(300ms);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, uploadPath);
}

TEST_F(DiagnosticUploadTest, RemoteRunReportsCompletedThenShared) {
    // A slash and non-ASCII text in the client id check its JSON escaping: the slash goes out as
    // \/ and the non-ASCII bytes raw.
    clientId_.value = "agent/7 \xc3\xa9";
    HttpsServer server(certificates_, {ServerRule{"PATCH", "", 200, {}, "patched"},
                                       ServerRule{"POST", uploadPath, 201, {}, "stored"}});
    diagnostic_upload::sendRunStatusReport(service(server.baseUrl()), "rpt-9", "completed", "");
    auto task = diagnostic_upload::uploadArchive(service(server.baseUrl()), archive("a.zip", "zip"),
                                                 true, "rpt-9");
    ASSERT_NE(task, nullptr);

    const auto requests = server.waitForRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    const auto statusShape = [](const std::string &status) {
        return "{\"rc_diagnostic_report\":{\"user_agent_id\":\"agent\\/7 \xc3\xa9\",\"status\":\"" +
               status + "\"}}";
    };
    // The first report and the upload run side by side, so either may arrive
    // first; the last report follows the upload's answer.
    const auto position = [&requests](const std::string &method, const std::string &body) {
        // Returns the index of the first request with this method and, when given, this exact
        // body. The value 3 means nothing matched, which the ASSERT_LT checks below catch.
        return std::find_if(requests.begin(), requests.end(),
                            [&](const RecordedRequest &request) {
                                return request.method == method &&
                                       (body.empty() || request.body == body);
                            }) -
               requests.begin();
    };
    const auto upload = position("POST", "");
    const auto completed = position("PATCH", statusShape("completed"));
    const auto shared = position("PATCH", statusShape("shared"));
    ASSERT_LT(upload, 3);
    ASSERT_LT(completed, 3);
    ASSERT_LT(shared, 3);
    // The only fixed order is that the upload comes before the "shared" report.
    EXPECT_LT(upload, shared);
    for (const auto report : {completed, shared}) {
        EXPECT_EQ(requests[report].target, "/v1/rc_diagnostic_reports/rpt-9");
        EXPECT_EQ(requests[report].header("Content-Type"), "application/json");
    }
    EXPECT_EQ(requests[upload].target, uploadPath + "?rc_diagnostic_report_id=rpt-9");

    // Two report answers and the upload's three lines, whatever the order.
    auto printed = printer_.waitFor(5);
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{"Content-Length = Optional(\"6\")", "patched",
                                                 "patched", "statusCode = 201", "stored"}));
}

struct FailedUploadCase {
    const char *what;
    ServerRule uploadAnswer;
    std::string errorMessage;
};

// A dropped connection and an empty 200 body both count as failed uploads. The PATCH then carries
// the error message as the only JSON field.
TEST_F(DiagnosticUploadTest, RemoteRunReportsAFailedUploadAsAnError) {
    const FailedUploadCase cases[] = {
        {"connection dropped", {"POST", "", 200, {}, "", true}, "Connection closed"},
        {"empty answer",
         {"POST", "", 200, {}, ""},
         "The reporting service answered the upload with an empty body."},
    };
    for (const FailedUploadCase &c : cases) {
        SCOPED_TRACE(c.what);
        HttpsServer server(certificates_, {c.uploadAnswer, ServerRule{"PATCH", "", 200, {}, "ok"}});
        auto task = diagnostic_upload::uploadArchive(service(server.baseUrl()),
                                                     archive("a.zip", "z"), true, "rpt-1");
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(task->wait(20s));
        const auto requests = server.waitUntil(
            [](const auto &found) { return !found.empty() && found.back().method == "PATCH"; });
        ASSERT_FALSE(requests.empty());
        // One upload and its report: a dropped upload is not sent again.
        ASSERT_EQ(requests.size(), 2u);
        const RecordedRequest &report = requests.back();
        EXPECT_EQ(report.method, "PATCH");
        EXPECT_EQ(report.target, "/v1/rc_diagnostic_reports/rpt-1");
        EXPECT_EQ(report.body, "{\"error_message\":\"" + c.errorMessage + "\"}");
    }
}

// A server that reads a request and drops the connection unanswered must see
// that request once: a resent POST would be a second upload of the archive.
TEST_F(DiagnosticUploadTest, ARequestDroppedUnansweredIsSentOnce) {
    const auto file = archive("a.zip", "zip");
    const struct {
        const char *method;
        // Each case starts one kind of request against a server that drops every connection after
        // reading the request.
        std::function<std::shared_ptr<network::HttpTask>(const std::string &)> send;
    } cases[] = {
        {"PATCH",
         [&](const std::string &base) {
             return diagnostic_upload::sendRunStatusReport(service(base), "r", "completed", "");
         }},
        {"POST",
         [&](const std::string &base) {
             return diagnostic_upload::uploadArchive(service(base), file, false, "");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "", true}});
        auto task = c.send(server.baseUrl());
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(task->wait(20s));
        const auto requests = server.requests();
        // Exactly one recorded request shows the client did not resend after the drop.
        EXPECT_EQ(requests.size(), 1u);
        for (const RecordedRequest &request : requests) {
            EXPECT_EQ(request.method, c.method);
        }
    }
    // The report's completion prints the closing error; the local upload's
    // prints nothing.
    const auto printed = printer_.texts();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("Connection closed"), std::string::npos) << printed[0];
}

// In remote mode an unreadable archive still returns null, but first an error report naming the
// read failure is sent.
TEST_F(DiagnosticUploadTest, RemoteRunReportsAnArchiveThatCannotBeRead) {
    HttpsServer server(certificates_, {ServerRule{"PATCH", "", 200, {}, "ok"}});
    EXPECT_EQ(diagnostic_upload::uploadArchive(service(server.baseUrl()), folder_ / "gone.zip",
                                               true, "rpt-3"),
              nullptr);
    const auto requests = server.waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/rc_diagnostic_reports/rpt-3");
    EXPECT_EQ(
        requests[0].body.rfind("{\"error_message\":\"Unable to read the diagnostic archive: ", 0),
        0u)
        << requests[0].body;
}

// With a 404 answer, the completion logs the body when it is valid UTF-8 and an empty line
// otherwise. A dropped connection logs "PATCH", the full address, "failed:" and the error.
TEST_F(DiagnosticUploadTest, ReportCompletionLogsTheBodyOrTheWholeError) {
    struct Case {
        const char *what;
        std::string answer;
        std::string printed;
    };
    const Case cases[] = {
        {"text", "{\"ok\":true}\n", "{\"ok\":true}\n"},
        {"ill-formed UTF-8", "ok\xff", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPrinter printer;
        HttpsServer server(certificates_, {ServerRule{"PATCH", "", 404, {}, c.answer}});
        auto task = diagnostic_upload::sendRunStatusReport(
            diagnostic_upload::ReportingService{server.baseUrl(), clientId_.source(),
                                                printer.printer(), &client_},
            "r", "completed", "");
        ASSERT_TRUE(task->wait(20s));
        // Exactly one line per report, even when the body is empty or ill-formed.
        EXPECT_EQ(printer.texts(), std::vector<std::string>{c.printed});
    }

    HttpsServer closing(certificates_, {ServerRule{"", "", 200, {}, "", true}});
    auto task =
        diagnostic_upload::sendRunStatusReport(service(closing.baseUrl()), "r", "completed", "");
    ASSERT_TRUE(task->wait(20s));
    const auto printed = printer_.texts();
    ASSERT_EQ(printed.size(), 1u);
    // Only the prefix is pinned; the error text after it is left free.
    EXPECT_EQ(
        printed[0].rfind("PATCH " + closing.baseUrl() + "/v1/rc_diagnostic_reports/r failed: ", 0),
        0u)
        << printed[0];
}

} // namespace
