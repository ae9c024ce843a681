#include "dns_message.h"
#include "dns_wire.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using brevanelib::parseReply;
using brevanelib::ReplyVerdict;
using testsupport::DnsReply;

std::vector<std::uint8_t> bytes(const std::string &text) {
    return {text.begin(), text.end()};
}

TEST(StatusQuery, IsTheThirtyThreeByteTxtQuestionWithOnlyRecursionDesired) {
    const std::string expected("\xAB\xCD"                         // identifier
                               "\x01\x00"                         // flags: RD only
                               "\x00\x01\x00\x00\x00\x00\x00\x00" // one question, nothing else
                               "\x06status\x08trayicon\x00"
                               "\x00\x10\x00\x01", // TXT IN
                               33);
    EXPECT_EQ(brevanelib::buildStatusQuery(0xABCD), bytes(expected));
}

TEST(StatusQuery, IdentifiersComeFromTheRandomSource) {
    std::set<std::uint16_t> seen;
    for (int i = 0; i < 8; ++i) {
        std::string problem;
        const auto id = brevanelib::drawMessageId(problem);
        ASSERT_TRUE(id.has_value()) << problem;
        seen.insert(*id);
    }
    // Eight equal draws from 16 random bits would be a broken source.
    EXPECT_GT(seen.size(), 1u);
}

// Character-strings arrive in presentation form.
TEST(ReplyParsing, TxtStringsAreGivenInPresentationForm) {
    struct Case {
        std::string raw;
        std::string presentation;
    };
    const std::vector<Case> cases{
        {"plain text 123", "plain text 123"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"tab\there", "tab\\009here"},
        {std::string("nul\0", 4), "nul\\000"},
        {"\x1f~\x7f", "\\031~\\127"},
        {"caf\xE9", "caf\\233"},
        {"\xff", "\\255"},
        {"", ""},
    };
    for (const auto &c : cases) {
        DnsReply reply;
        reply.id = 7;
        reply.question = testsupport::statusQuestion();
        reply.answers.push_back(testsupport::txtRecord({c.raw, "second"}));
        const auto parsed = parseReply(bytes(reply.wire()), 7);
        ASSERT_EQ(parsed.verdict, ReplyVerdict::Accepted) << parsed.problem;
        ASSERT_EQ(parsed.answer.txtRecords.size(), 1u);
        EXPECT_EQ(parsed.answer.txtRecords[0], (std::vector<std::string>{c.presentation, "second"}))
            << c.presentation;
    }
}

TEST(ReplyParsing, JudgesEachDatagram) {
    struct Case {
        const char *name;
        std::string datagram;
        ReplyVerdict verdict;
        std::string problem;
        std::size_t answerRecords;
        std::size_t txtRecords;
    };
    const auto reply = [](std::uint16_t id, std::vector<std::string> answers,
                          std::vector<std::string> additionals = {},
                          std::vector<std::string> authorities = {}) {
        DnsReply r;
        r.id = id;
        r.question = testsupport::statusQuestion();
        r.answers = std::move(answers);
        r.authorities = std::move(authorities);
        r.additionals = std::move(additionals);
        return r.wire();
    };
    using testsupport::aRecord;
    using testsupport::ownedBy;
    const std::string txt = testsupport::txtRecord({"Version=1"});
    const std::string tsig = testsupport::tsigRecord(7);
    const std::string signedProblem =
        "carries a transaction signature, but no key is set up to check it";
    // Owner names that point back at the question's name, whole or in part.
    const std::string toQuestion("\xC0\x0C", 2);
    const std::string subOfQuestion("\x03sub\xC0\x0C", 6);
    // ldns reads a signature's data by its fields, past a data length 2 bytes
    // short of them; by that length the records after it run past the end.
    std::string shortTsig = tsig;
    shortTsig[14] = static_cast<char>(shortTsig[14] - 2);
    const std::vector<Case> cases{
        {"accepted", reply(7, {txt, aRecord(), txt}), ReplyVerdict::Accepted, "", 3, 2},
        {"empty answer section", reply(7, {}), ReplyVerdict::Accepted, "", 0, 0},
        {"other identifier", reply(8, {txt}), ReplyVerdict::OtherIdentifier, "", 0, 0},
        {"trailing bytes after the last record", reply(7, {txt}) + "garbage",
         ReplyVerdict::Accepted, "", 1, 1},
        {"shorter than a header", reply(7, {}).substr(0, 11), ReplyVerdict::Failed,
         "is shorter than a DNS header (11 bytes)", 0, 0},
        {"records cut short", reply(7, {txt}).substr(0, 40), ReplyVerdict::Failed,
         "does not parse: answer section incomplete", 0, 0},

        // A signature counts only as the last additional record.
        {"signature as the last additional record", reply(7, {txt}, {tsig}), ReplyVerdict::Failed,
         signedProblem, 0, 0},
        {"signature alone", reply(7, {}, {tsig}), ReplyVerdict::Failed, signedProblem, 0, 0},
        {"signature after an address record", reply(7, {txt}, {aRecord(), tsig}),
         ReplyVerdict::Failed, signedProblem, 0, 0},
        {"signature before an address record", reply(7, {txt}, {tsig, aRecord()}),
         ReplyVerdict::Accepted, "", 1, 1},
        {"signature in the answer section", reply(7, {tsig, txt}), ReplyVerdict::Accepted, "", 2,
         1},
        {"signature in the authority section", reply(7, {txt}, {aRecord()}, {tsig}),
         ReplyVerdict::Accepted, "", 1, 1},
        {"address record in the authority section, signature last",
         reply(7, {txt}, {tsig}, {aRecord()}), ReplyVerdict::Failed, signedProblem, 0, 0},
        {"compressed owners before a last signature",
         reply(7, {ownedBy(toQuestion, txt), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(subOfQuestion, aRecord()), ownedBy(toQuestion, tsig)},
               {ownedBy(toQuestion, aRecord())}),
         ReplyVerdict::Failed, signedProblem, 0, 0},
        {"compressed owners, signature not last",
         reply(7, {ownedBy(toQuestion, txt), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(toQuestion, tsig), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(toQuestion, aRecord())}),
         ReplyVerdict::Accepted, "", 2, 1},
        {"signature whose data length is short of its fields",
         reply(7, {txt}, {shortTsig, aRecord()}), ReplyVerdict::Failed,
         "does not parse: its records run past its end", 0, 0},
        // The signature is judged before the identifier.
        {"signed reply with another identifier", reply(9, {txt}, {testsupport::tsigRecord(9)}),
         ReplyVerdict::Failed, signedProblem, 0, 0},
        {"other identifier, signature not last", reply(9, {txt}, {tsig, aRecord()}),
         ReplyVerdict::OtherIdentifier, "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseReply(bytes(c.datagram), 7);
        EXPECT_EQ(parsed.verdict, c.verdict);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.answer.recordCount, c.answerRecords);
        EXPECT_EQ(parsed.answer.txtRecords.size(), c.txtRecords);
    }
}

} // namespace
