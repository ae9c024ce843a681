// The fake daemon holds each query's question against the status question,
// as the daemon would, so that a library sending anything else fails the
// tests that talk to it.
#include "checked_dns_daemon.h"
#include "dns_wire.h"
#include "question_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::statusQuestionMismatch;

// A query with `question` in wire form and `count` in its question count.
std::string queryAsking(const std::string &question, std::uint16_t count = 1) {
    // Uses the reply builder to make a query, setting the query flags in place of a reply's.
    testsupport::DnsReply query;
    query.id = 0x1234;
    query.flags = 0x0100; // a query with recursion desired
    query.question = question;
    std::string wire = query.wire();
    // Overwrites the question count, big-endian, at header bytes 4 and 5, so the count can
    // disagree with the question actually present. For example, a count of 2 writes 0x00 then
    // 0x02.
    wire[4] = static_cast<char>(count >> 8);
    wire[5] = static_cast<char>(count & 0xFF);
    return wire;
}

// The question "example.com." A IN in wire form.
const std::string kExampleQuestion("\x07"
                                   "example\x03"
                                   "com\x00\x00\x01\x00\x01",
                                   17);

TEST(StatusQuestionMismatch, NamesWhatTheQueryAsked) {
    const std::string status = testsupport::statusQuestion();
    // Every mismatch over a single readable question ends with this part, which names the status
    // question as type 16, class 1.
    const std::string wanted = R"(, not "status.trayicon." type 16 class 1)";
    struct Case {
        const char *name;
        std::string query;
        std::string mismatch;
    };
    // An empty mismatch means the query asked the status question. The mixed-case name counts as a
    // mismatch, so names are compared with case. A dot inside a label and a quote get a backslash,
    // and byte 0x01 is shown as \001. The compressed name is reported by its first byte, 0xC0,
    // which is 192.
    const std::vector<Case> cases{
        {"the status question", queryAsking(status), ""},
        {"another name", queryAsking(kExampleQuestion),
         R"(the question "example.com." type 1 class 1)" + wanted},
        {"the name in another case",
         queryAsking(std::string("\x06Status\x08TRAYICON\x00\x00\x10\x00\x01", 21)),
         R"(the question "Status.TRAYICON." type 16 class 1)" + wanted},
        {"type A", queryAsking(std::string("\x06status\x08trayicon\x00\x00\x01\x00\x01", 21)),
         R"(the question "status.trayicon." type 1 class 1)" + wanted},
        {"class CH", queryAsking(std::string("\x06status\x08trayicon\x00\x00\x10\x00\x03", 21)),
         R"(the question "status.trayicon." type 16 class 3)" + wanted},
        {"the root", queryAsking(std::string("\x00\x00\x10\x00\x01", 5)),
         R"(the question "." type 16 class 1)" + wanted},
        {"bytes a name cannot show plainly",
         queryAsking(std::string("\x04"
                                 "a.\"\x01\x00\x00\x10\x00\x01",
                                 10)),
         R"(the question "a\.\"\001." type 16 class 1)" + wanted},
        {"two questions", queryAsking(status + status, 2), "2 questions, not one"},
        {"no question", queryAsking("", 0), "0 questions, not one"},
        {"a compressed name", queryAsking(std::string("\xC0\x0C\x00\x10\x00\x01", 6)),
         "a question name with the label byte 192"},
        {"cut in the name", queryAsking(status.substr(0, 10)), "a question cut short in its name"},
        {"cut after the name", queryAsking(status.substr(0, 19)),
         "a question cut short after its name"},
        {"shorter than a header", std::string(11, '\0'), "11 bytes, shorter than a DNS header"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(statusQuestionMismatch(c.query), c.mismatch) << c.name;
    }
}

// Sends `query` to the daemon from a socket of its own and returns the reply,
// or nothing after five seconds.
std::string ask(const testsupport::FakeDnsDaemon &daemon, const std::string &query) {
    // Each call uses a socket of its own, so a reply to an earlier call cannot arrive here.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ADD_FAILURE() << "socket: " << std::strerror(errno);
        return {};
    }
    // The receive limit keeps a daemon that never answers from hanging the test: recv fails, and
    // the reply comes back empty.
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(daemon.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // 512 bytes is the classic limit for a DNS message over UDP; a longer datagram would be cut to
    // this size.
    std::string reply(512, '\0');
    ssize_t size = -1;
    if (::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr *>(&address),
                 sizeof address) == static_cast<ssize_t>(query.size())) {
        size = ::recv(fd, reply.data(), reply.size(), 0);
    }
    ::close(fd);
    // A failed send leaves size at -1, which gives an empty reply, as a failed receive does.
    reply.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return reply;
}

std::vector<std::string> echo(std::string_view query) {
    return {testsupport::DnsReply::to(query).wire()};
}

TEST(FakeDnsDaemon, NotesAWrongQuestionAndStillAnswers) {
    testsupport::FakeDnsDaemon daemon(echo);
    const std::string wrong = queryAsking(kExampleQuestion);
    // The reply to the wrong question is as long as the query, which shows the daemon answered it
    // anyway.
    EXPECT_EQ(ask(daemon, wrong).size(), wrong.size()) << "answered";
    EXPECT_FALSE(ask(daemon, queryAsking(testsupport::statusQuestion())).empty());

    // Only the wrong query is noted; the query with the status question adds no mismatch.
    EXPECT_EQ(daemon.takeMismatches(),
              std::vector<std::string>{R"(the question "example.com." type 1 class 1, not )"
                                       R"("status.trayicon." type 16 class 1)"});
    EXPECT_TRUE(daemon.takeMismatches().empty()) << "taken once";
    // Both queries are recorded, whether or not their questions match.
    EXPECT_EQ(daemon.queries().size(), 2u);
}

TEST(CheckedDnsDaemon, AWrongQuestionFailsTheTestThatLeftIt) {
    // The daemon goes at the end of the block with its mismatch not taken, and that mismatch is
    // reported as a nonfatal failure. EXPECT_NONFATAL_FAILURE expects exactly one such failure
    // containing this text.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::CheckedDnsDaemon daemon(echo);
            ask(daemon, queryAsking(kExampleQuestion));
        },
        R"(1 queries did not ask the status question; the first: the question "example.com.")");

    // Taken by the test, the mismatch fails nothing more.
    testsupport::CheckedDnsDaemon daemon(echo);
    ask(daemon, queryAsking(kExampleQuestion));
    // Taking the mismatch here leaves nothing for the daemon to report when it goes.
    EXPECT_EQ(daemon.takeMismatches().size(), 1u);
}

} // namespace
