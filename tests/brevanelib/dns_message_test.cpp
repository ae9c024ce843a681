/*
 * Tests building the status query and parsing DNS replies. The query is compared byte for byte
 * with a fixed message. Replies are made with the test support's DnsReply and record builders,
 * passed to parseReply with the expected identifier 7, and judged as accepted, as carrying another
 * identifier, or as failed with an exact description.
 */
#include "dns_message.h"
#include "dns_wire.h"
#include "record_stream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using brevanelib::parseReply;
using brevanelib::ReplyVerdict;
using testsupport::DnsReply;

// Copies every char of the text into a byte vector, embedded NUL bytes included.
std::vector<std::uint8_t> bytes(const std::string &text) {
    return {text.begin(), text.end()};
}

TEST(StatusQuery, IsTheThirtyThreeByteTxtQuestionWithOnlyRecursionDesired) {
    // The length 33 is given explicitly because the counts and the name's end hold NUL bytes that
    // would end a C string. That is 12 header bytes, 17 name bytes, and 4 bytes for type and
    // class.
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
        const auto id = brevanelib::drawMessageId();
        // drawMessageId can fail; a failure stops the test and reports its description.
        ASSERT_TRUE(id) << id.failure().description;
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
    // The quote and the backslash get a backslash before them. Other bytes outside printable ASCII
    // become a backslash and three decimal digits: tab 0x09 gives \009, and 0xE9 gives \233. The
    // empty string stays empty.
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
        // One TXT record holds two strings; the second shows that the strings stay apart after the
        // one under test.
        reply.answers.push_back(testsupport::txtRecord({c.raw, "second"}));
        // The reply carries identifier 7 and is parsed as a reply to 7, so the verdict must be
        // Accepted.
        const auto parsed = parseReply(bytes(reply.wire()), 7);
        ASSERT_TRUE(parsed) << parsed.failure().description;
        ASSERT_EQ(parsed->verdict, ReplyVerdict::Accepted);
        ASSERT_EQ(parsed->answer.txtRecords.size(), 1u);
        EXPECT_EQ(parsed->answer.txtRecords[0],
                  (std::vector<std::string>{c.presentation, "second"}))
            << c.presentation;
    }
}

TEST(ReplyParsing, JudgesEachDatagram) {
    // What the exchange makes of a datagram.
    enum class Judged { Accepted, OtherIdentifier, Failed };
    struct Case {
        const char *name;
        std::string datagram;
        Judged verdict;
        std::string problem;
        std::size_t answerRecords;
        std::size_t txtRecords;
    };
    // Builds a reply to the status question. The optional arguments take additionals before
    // authorities, which is the reverse of their order in the message.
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
    // Records whose data lengths frame the message well but disagree with
    // what their types hold: ldns reads an address as its 4 or 16 bytes
    // whatever the length says, and would take what follows as more records.
    // Owned, as a daemon writes them, by the question's name.
    const auto daemons = [&toQuestion](const std::string &record) {
        return ownedBy(toQuestion, record);
    };
    using testsupport::recordWithData;
    const std::string address("\x7F\x00\x00\x01", 4);
    const std::string ipv6Address = std::string(15, '\0') + '\x01';
    const std::string daemonsTxt = daemons(txt);
    // Type 1 with 6 bytes of data: 4 address bytes and two zero bytes. The stated length frames
    // the record, but it is longer than an address.
    const std::string addressOf6 = daemons(recordWithData(1, address + std::string(2, '\0')));
    // Type 28 with 18 bytes of data: 16 address bytes and two zero bytes.
    const std::string ipv6AddressOf18 =
        daemons(recordWithData(28, ipv6Address + std::string(2, '\0')));
    // The address record's data is 4 address bytes followed by a whole TXT record. A reader that
    // takes only the 4 bytes would meet that TXT record next.
    const std::string addressHoldingATxtRecord =
        daemons(recordWithData(1, address + daemons(testsupport::txtRecord({"Version=evil"}))));
    const std::string misframed = "does not parse: a record's data disagrees with its data length";
    // An EDNS record with a client cookie, and a start of authority whose
    // names point into the question.
    const std::string optWithCookie =
        testsupport::stream::hex("00 0029 04D0 00000000 000C 000A 0008 4142434445464748");
    const std::string soaWithCompressedNames = recordWithData(
        6, testsupport::stream::hex("02 6E73 C013 05 61646D696E C013") + std::string(20, '\x01'));
    std::string asSent = testsupport::misframedReplyAsSent();
    // Sets the first two bytes, the identifier, to 7, so that only the framing can make the reply
    // fail.
    asSent.replace(0, 2, std::string("\0\x07", 2));
    // answerRecords counts every answer record, and txtRecords counts only TXT records. The first
    // case, for example, has three answers, two of which are TXT.
    const std::vector<Case> cases{
        {"accepted", reply(7, {txt, aRecord(), txt}), Judged::Accepted, "", 3, 2},
        {"empty answer section", reply(7, {}), Judged::Accepted, "", 0, 0},
        {"other identifier", reply(8, {txt}), Judged::OtherIdentifier, "", 0, 0},
        {"trailing bytes after the last record", reply(7, {txt}) + "garbage", Judged::Accepted, "",
         1, 1},
        {"shorter than a header", reply(7, {}).substr(0, 11), Judged::Failed,
         "is shorter than a DNS header (11 bytes)", 0, 0},
        {"records cut short", reply(7, {txt}).substr(0, 40), Judged::Failed,
         "does not parse: answer section incomplete", 0, 0},

        // A signature counts only as the last additional record.
        {"signature as the last additional record", reply(7, {txt}, {tsig}), Judged::Failed,
         signedProblem, 0, 0},
        {"signature alone", reply(7, {}, {tsig}), Judged::Failed, signedProblem, 0, 0},
        {"signature after an address record", reply(7, {txt}, {aRecord(), tsig}), Judged::Failed,
         signedProblem, 0, 0},
        {"signature before an address record", reply(7, {txt}, {tsig, aRecord()}), Judged::Accepted,
         "", 1, 1},
        {"signature in the answer section", reply(7, {tsig, txt}), Judged::Accepted, "", 2, 1},
        {"signature in the authority section", reply(7, {txt}, {aRecord()}, {tsig}),
         Judged::Accepted, "", 1, 1},
        {"address record in the authority section, signature last",
         reply(7, {txt}, {tsig}, {aRecord()}), Judged::Failed, signedProblem, 0, 0},
        {"compressed owners before a last signature",
         reply(7, {ownedBy(toQuestion, txt), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(subOfQuestion, aRecord()), ownedBy(toQuestion, tsig)},
               {ownedBy(toQuestion, aRecord())}),
         Judged::Failed, signedProblem, 0, 0},
        {"compressed owners, signature not last",
         reply(7, {ownedBy(toQuestion, txt), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(toQuestion, tsig), ownedBy(subOfQuestion, aRecord())},
               {ownedBy(toQuestion, aRecord())}),
         Judged::Accepted, "", 2, 1},
        {"signature whose data length is short of its fields",
         reply(7, {txt}, {shortTsig, aRecord()}), Judged::Failed,
         "does not parse: its records run past its end", 0, 0},
        // The signature is judged before the identifier.
        {"signed reply with another identifier", reply(9, {txt}, {testsupport::tsigRecord(9)}),
         Judged::Failed, signedProblem, 0, 0},
        {"other identifier, signature not last", reply(9, {txt}, {tsig, aRecord()}),
         Judged::OtherIdentifier, "", 0, 0},

        // One reading of the message: a record whose data is not what its
        // type holds makes the message malformed, wherever it stands.
        {"address record of 6 bytes before the TXT record", reply(7, {addressOf6, daemonsTxt}),
         Judged::Failed, misframed, 0, 0},
        {"IPv6 address record of 18 bytes before the TXT record",
         reply(7, {ipv6AddressOf18, daemonsTxt}), Judged::Failed, misframed, 0, 0},
        {"address record holding a TXT record", reply(7, {addressHoldingATxtRecord, daemonsTxt}),
         Judged::Failed, misframed, 0, 0},
        {"address record of 6 bytes in the additional section",
         reply(7, {daemonsTxt}, {addressOf6}), Judged::Failed, misframed, 0, 0},
        {"misframed reply with another identifier", reply(9, {addressOf6, daemonsTxt}),
         Judged::Failed, misframed, 0, 0},
        {"the reply as a daemon sent it", asSent, Judged::Failed, misframed, 0, 0},
        {"well-formed records of other types keep the reply",
         reply(7, {daemonsTxt, daemons(recordWithData(28, ipv6Address))}, {optWithCookie},
               {daemons(soaWithCompressedNames)}),
         Judged::Accepted, "", 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every datagram is parsed as a reply to identifier 7; cases built with 8 or 9 exercise
        // the other-identifier path.
        const auto parsed = parseReply(bytes(c.datagram), 7);
        // A failure carries no verdict, so only its description is compared.
        if (!parsed) {
            EXPECT_EQ(c.verdict, Judged::Failed);
            EXPECT_EQ(parsed.failure().description, c.problem);
            continue;
        }
        // Any parsed result that is not Accepted counts as OtherIdentifier. The counts are checked
        // in both cases, so an other-identifier result must report zero records.
        EXPECT_EQ(parsed->verdict == ReplyVerdict::Accepted ? Judged::Accepted
                                                            : Judged::OtherIdentifier,
                  c.verdict);
        // A datagram that parses must not belong to a case that expected a problem.
        EXPECT_EQ(c.problem, "");
        EXPECT_EQ(parsed->answer.recordCount, c.answerRecords);
        EXPECT_EQ(parsed->answer.txtRecords.size(), c.txtRecords);
    }
}

} // namespace
