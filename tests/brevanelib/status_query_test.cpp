#include "checked_dns_daemon.h"
#include "dns_wire.h"
#include "status_query.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using testsupport::CheckedDnsDaemon;
using testsupport::DnsReply;
using testsupport::FakeDnsDaemon;
using testsupport::txtRecord;

// "{addr}" in an expected text stands for the daemon's address.
std::string withAddress(std::string text, const std::string &address) {
    // Replaces every occurrence, 6 being the length of "{addr}"; the loop ends because an address
    // never contains that marker.
    for (std::size_t at; (at = text.find("{addr}")) != std::string::npos;) {
        text.replace(at, 6, address);
    }
    return text;
}

// One reply to every query, with the query's identifier and question.
FakeDnsDaemon::Responder answerWith(std::vector<std::string> answers,
                                    std::uint16_t flags = testsupport::kReplyFlags) {
    // The answers are moved into the lambda once and copied into every reply, so a daemon that is
    // queried several times answers the same each time.
    return [answers = std::move(answers), flags](std::string_view query) {
        auto reply = DnsReply::to(query);
        reply.flags = flags;
        reply.answers = answers;
        return std::vector<std::string>{reply.wire()};
    };
}

// Used only by failure records, which is how the tests show that the reply, not the info file,
// fills a successful record.
const std::string kInfoValues =
    "Version=9.9\nHostname=info-host\nLastUpdate=2024-01-01T00:00:00Z\n";

// The record of a failed query with the values of kInfoValues.
std::string failureRecord(const std::string &error) {
    // The info file's LastUpdate value lands in api_sync, while in a reply only LastApiSync does.
    return R"({"error":")" + error +
           R"(","version":"9.9","hostname":"info-host","api_sync":"2024-01-01T00:00:00Z",)"
           R"("isRunning":false,"isEncrypted":false,"allowRemoteDiagnostics":false,)"
           R"("allowSharingDiagnostics":false})";
}

// The result of a reply that parses but holds no recognised key.
const std::string kEmptyRecord =
    R"({"error":"","version":"","hostname":"","api_sync":"","isRunning":false,"isEncrypted":false,)"
    R"("allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})";

// Unlike failureRecord, this carries no info values even though the info file has them: an empty
// answer section yields this exact text.
const std::string kNoResponseRecord =
    R"({"error":"No Response Received","version":"","hostname":"","api_sync":"",)"
    R"("isRunning":false,"isEncrypted":false,"allowRemoteDiagnostics":false,)"
    R"("allowSharingDiagnostics":false})";

class StatusQueryTest : public testing::Test {
protected:
    // Writes the first install folder's info file and runs the query.
    std::string query(const std::string &infoText) {
        // Only the first path is written; the second stays absent unless a test writes it.
        testsupport::writeFile(paths_[0], infoText);
        return brevanelib::trayIconStatusInner(paths_);
    }

    // Runs the query with the info file pointing at `address`.
    std::string queryAt(const std::string &address) {
        return query("Address=" + address + "\n" + kInfoValues);
    }

    testsupport::TempDir dir_;
    // A new TempDir per test, so no info file leaks from one test into the next.
    brevanelib::PathPair paths_{(dir_ / "Vornquist Agent/daemon.info").string(),
                                (dir_ / "Brevane/daemon.info").string()};
};

TEST_F(StatusQueryTest, RecordFromTheDaemonsReply) {
    struct Case {
        const char *name;
        FakeDnsDaemon::Responder respond;
        std::string expected;
    };
    const std::string fullRecord =
        R"({"error":"","version":"1.2.3","hostname":"box.example",)"
        R"("api_sync":"2024-05-06T07:08:09Z","isRunning":true,"isEncrypted":true,)"
        R"("allowRemoteDiagnostics":true,"allowSharingDiagnostics":true})";
    const std::vector<std::string> allKeys{"Version=1.2.3",
                                           "Hostname=box.example",
                                           "LastApiSync=2024-05-06T07:08:09Z",
                                           "IsRunning=true",
                                           "IsEncrypted=true",
                                           "AllowRemoteDiagnostics=true",
                                           "AllowSharingDiagnostics=true"};

    // Records whose last bytes lie beyond byte 512 of a 600-byte datagram.
    DnsReply oversized;
    // The question is set explicitly, with no query to copy it from; the identifier is filled in
    // per query inside the case below.
    oversized.question = testsupport::statusQuestion();
    oversized.answers = {txtRecord({std::string(250, 'a')}), txtRecord({std::string(250, 'b')}),
                         txtRecord({std::string(31, 'c')})};
    // 12 header bytes, the question and three TXT records add up to exactly 600, so the last
    // record crosses byte 512.
    ASSERT_EQ(oversized.wire().size(), 600u);

    // Records framed by their data lengths whose data is not what the type
    // holds, each followed by the daemon's TXT record; all owned, as the
    // daemon writes them, by the question's name.
    using testsupport::recordWithData;
    const auto daemons = [](const std::string &record) {
        // 0xC0 0x0C is a DNS name pointer to offset 12, where the question's name starts right
        // after the header.
        return testsupport::ownedBy(std::string("\xC0\x0C", 2), record);
    };
    const std::string address("\x7F\x00\x00\x01", 4);
    // The 16 bytes of ::1.
    const std::string ipv6Address = std::string(15, '\0') + '\x01';
    const std::string daemonTxt = daemons(txtRecord({"Version=4.2.0", "IsRunning=true"}));
    // The misframed record comes before a valid TXT record, so these cases show the whole reply
    // failing rather than the parser resyncing onto the later TXT record.
    const auto misframedBefore = [&](const std::string &record) -> FakeDnsDaemon::Responder {
        return answerWith({daemons(record), daemonTxt});
    };
    const std::string misframed =
        failureRecord("reply from {addr} does not parse: a record's data disagrees with its data "
                      "length");

    const std::vector<Case> cases{
        {"every key in one record", answerWith({txtRecord(allKeys)}), fullRecord},
        {"keys spread over records, other types skipped",
         answerWith({txtRecord({"Version=1.2.3", "Hostname=box.example"}), testsupport::aRecord(),
                     txtRecord({}),
                     txtRecord({"LastApiSync=2024-05-06T07:08:09Z", "IsRunning=true",
                                "IsEncrypted=true", "AllowRemoteDiagnostics=true"}),
                     txtRecord({"AllowSharingDiagnostics=true"})}),
         fullRecord},
        {"a later string wins, also when empty or false",
         answerWith(
             {txtRecord({"Version=1.0", "IsRunning=true", "Hostname=first"}),
              txtRecord({"Version=", "IsRunning=false", "Hostname=second", "Hostname=third"})}),
         R"({"error":"","version":"","hostname":"third","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"flags only for the exact text true",
         answerWith({txtRecord({"IsRunning=TRUE", "IsEncrypted=true ", "AllowRemoteDiagnostics=1",
                                "AllowSharingDiagnostics="})}),
         kEmptyRecord},
        {"unknown keys and other spellings ignored",
         answerWith({txtRecord({"version=2", "Hostname", "xVersion=3", "Version =4",
                                "LastUpdate=2024-01-01T00:00:00Z", " IsRunning=true"})}),
         kEmptyRecord},
        {"the rest is taken unchanged", answerWith({txtRecord({"Hostname= a=b "})}),
         R"({"error":"","version":"","hostname":" a=b ","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"quotation mark in a host name", answerWith({txtRecord({"Hostname=my\"host"})}),
         R"({"error":"","version":"","hostname":"my\\\"host","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"bytes outside printable ASCII", answerWith({txtRecord({"Hostname=caf\xE9\tx\\<"})}),
         R"({"error":"","version":"","hostname":"caf\\233\\009x\\\\\u003c","api_sync":"",)"
         R"("isRunning":false,"isEncrypted":false,"allowRemoteDiagnostics":false,)"
         R"("allowSharingDiagnostics":false})"},
        {"answer section with no TXT record", answerWith({testsupport::aRecord()}), kEmptyRecord},
        {"empty answer section with name error", answerWith({}, 0x8183), kNoResponseRecord},
        {"empty answer section with success", answerWith({}), kNoResponseRecord},
        {"server failure code with TXT answers used",
         answerWith({txtRecord({"Version=2.0"})}, 0x8182),
         R"({"error":"","version":"2.0","hostname":"","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"truncation flag and missing question ignored",
         [](std::string_view query) {
             // Built without DnsReply::to, so the reply has no question section and only its
             // identifier matches.
             DnsReply reply;
             reply.id = testsupport::messageId(query);
             // The truncation bit is set, yet the answers are still read and no retry is needed.
             reply.flags = 0x8380;
             reply.answers = {txtRecord({"Version=2.0"})};
             return std::vector<std::string>{reply.wire()};
         },
         R"({"error":"","version":"2.0","hostname":"","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"a reply with another identifier is skipped",
         [](std::string_view query) {
             auto wrong = DnsReply::to(query);
             // Flipping the top bit gives an identifier that differs from the query's, so this
             // first datagram must be passed over.
             wrong.id ^= 0x8000;
             wrong.answers = {txtRecord({"Version=wrong"})};
             auto right = DnsReply::to(query);
             right.answers = {txtRecord({"Version=right"})};
             return std::vector<std::string>{wrong.wire(), right.wire()};
         },
         R"({"error":"","version":"right","hostname":"","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"600 bytes with every record in the first 512",
         [](std::string_view query) {
             auto reply = DnsReply::to(query);
             reply.answers = {txtRecord({"Version=7"})};
             std::string wire = reply.wire();
             // Padding bytes after the last record lie outside every record, so they do not make
             // the reply fail to parse.
             wire.resize(600, '\x01');
             return std::vector<std::string>{wire};
         },
         R"({"error":"","version":"7","hostname":"","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"an 11-byte datagram",
         [](std::string_view query) {
             // One byte short of the 12-byte DNS header.
             return std::vector<std::string>{DnsReply::to(query).wire().substr(0, 11)};
         },
         failureRecord("reply from {addr} is shorter than a DNS header (11 bytes)")},
        {"600 bytes with records beyond byte 512",
         [oversized](std::string_view query) mutable {
             // mutable because each call writes the query's identifier into the captured copy.
             oversized.id = testsupport::messageId(query);
             return std::vector<std::string>{oversized.wire()};
         },
         failureRecord("reply from {addr} does not parse: answer section incomplete")},
        {"a reply that does not parse fails at once, even before the right one",
         [](std::string_view query) {
             auto broken = DnsReply::to(query);
             // A 5-byte stub of a record, so the answer section ends early; since the identifier
             // matches, this first datagram ends the query before the good one is read.
             broken.answers = {txtRecord({"Version=1"}).substr(0, 5)};
             auto right = DnsReply::to(query);
             right.answers = {txtRecord({"Version=right"})};
             return std::vector<std::string>{broken.wire(), right.wire()};
         },
         failureRecord("reply from {addr} does not parse: answer section incomplete")},
        {"a reply that ends in a transaction signature",
         [](std::string_view query) {
             auto reply = DnsReply::to(query);
             reply.answers = {txtRecord({"Version=1"})};
             // As the only additional record, the signature counts as signing the reply and is
             // refused.
             reply.additionals = {testsupport::tsigRecord(reply.id)};
             return std::vector<std::string>{reply.wire()};
         },
         failureRecord(
             "reply from {addr} carries a transaction signature, but no key is set up to check "
             "it")},
        {"a signature that is not the last additional record is no signature of the reply",
         [](std::string_view query) {
             auto reply = DnsReply::to(query);
             reply.answers = {txtRecord({"Version=1"})};
             // A signature followed by another record is not treated as the reply's signature, so
             // the answers are used.
             reply.additionals = {testsupport::tsigRecord(reply.id), testsupport::aRecord()};
             return std::vector<std::string>{reply.wire()};
         },
         R"({"error":"","version":"1","hostname":"","api_sync":"","isRunning":false,)"
         R"("isEncrypted":false,"allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})"},
        {"an address record of 6 bytes",
         misframedBefore(recordWithData(1, address + std::string(2, '\0'))), misframed},
        {"an IPv6 address record of 18 bytes",
         misframedBefore(recordWithData(28, ipv6Address + std::string(2, '\0'))), misframed},
        {"an address record whose further bytes hold a TXT record",
         misframedBefore(recordWithData(1, address + daemons(txtRecord({"Version=evil"})))),
         misframed},
        {"the misframed reply as a daemon sent it",
         [](std::string_view query) {
             // Only the first two bytes, the identifier, are set from the query so the fixed
             // datagram is accepted as the reply.
             std::string wire = testsupport::misframedReplyAsSent();
             wire.replace(0, 2, query.substr(0, 2));
             return std::vector<std::string>{wire};
         },
         misframed},
    };
    for (const auto &c : cases) {
        // A fresh daemon per case, so each expected text gets that daemon's own address
        // substituted.
        CheckedDnsDaemon daemon(c.respond);
        EXPECT_EQ(queryAt(daemon.address()), withAddress(c.expected, daemon.address())) << c.name;
    }
}

TEST_F(StatusQueryTest, SendsTheStatusQueryOnEveryCall) {
    CheckedDnsDaemon daemon(answerWith({txtRecord({"Version=1"})}));
    for (int i = 0; i < 3; ++i) {
        queryAt(daemon.address());
    }
    const auto queries = daemon.queries();
    ASSERT_EQ(queries.size(), 3u);
    // The 31 bytes after the identifier: flags 0x0100, one question and no other records, the name
    // status.trayicon, type 16 (TXT) and class 1; 2 identifier bytes make the length 33.
    const std::string afterId("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                              "\x06status\x08trayicon\x00\x00\x10\x00\x01",
                              31);
    for (const auto &query : queries) {
        ASSERT_EQ(query.size(), 33u);
        EXPECT_EQ(query.substr(2), afterId);
    }
    // A new random identifier for each query.
    EXPECT_FALSE(queries[0].substr(0, 2) == queries[1].substr(0, 2) &&
                 queries[1].substr(0, 2) == queries[2].substr(0, 2));
}

TEST_F(StatusQueryTest, InfoFileIsReadOnEveryCall) {
    // The info file is rewritten between the two calls; the second answer shows it is not cached.
    CheckedDnsDaemon first(answerWith({txtRecord({"Version=first"})}));
    CheckedDnsDaemon second(answerWith({txtRecord({"Version=second"})}));
    EXPECT_NE(queryAt(first.address()).find(R"("version":"first")"), std::string::npos);
    EXPECT_NE(queryAt(second.address()).find(R"("version":"second")"), std::string::npos);
}

TEST_F(StatusQueryTest, OnlyRepliesWithOtherIdentifiersTimeOut) {
    // Both datagrams carry a wrong identifier, so no reply is accepted and the 2-second timeout
    // decides the result.
    CheckedDnsDaemon daemon([](std::string_view query) {
        auto reply = DnsReply::to(query);
        reply.id ^= 1;
        reply.answers = {txtRecord({"Version=wrong"})};
        return std::vector<std::string>{reply.wire(), reply.wire()};
    });
    EXPECT_EQ(queryAt(daemon.address()),
              failureRecord("no reply from " + daemon.address() + " within 2 seconds"));
}

TEST_F(StatusQueryTest, NothingListeningFailsWithTheSystemsWords) {
    // The system's text for the refused send is passed through in lower case.
    const std::string address = "127.0.0.1:" + std::to_string(testsupport::unusedUdpPort());
    EXPECT_EQ(queryAt(address),
              failureRecord("status query to " + address + " failed: connection refused"));
}

TEST_F(StatusQueryTest, AddressThatCannotBeUsed) {
    struct Case {
        std::string address;
        std::string error;
    };
    // The first two are refused while splitting the address, while the bad port is reported from
    // the send and gets the "status query to" prefix.
    const std::vector<Case> cases{
        {"127.0.0.1", R"(address \"127.0.0.1\" has no port)"},
        {"::1:53",
         R"(address \"::1:53\" has too many colons (an IPv6 address needs square brackets))"},
        {"127.0.0.1:65536",
         R"(status query to 127.0.0.1:65536 failed: port \"65536\" is out of range)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(queryAt(c.address), failureRecord(c.error)) << c.address;
    }
}

TEST_F(StatusQueryTest, HostNameAndIpv6Address) {
    CheckedDnsDaemon v4(answerWith({txtRecord({"Version=by-name"})}));
    // A host name is resolved before sending; localhost reaches the IPv4 daemon.
    EXPECT_EQ(queryAt("localhost:" + std::to_string(v4.port())),
              R"({"error":"","version":"by-name","hostname":"","api_sync":"","isRunning":false,)"
              R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
              R"("allowSharingDiagnostics":false})");

    std::unique_ptr<CheckedDnsDaemon> v6;
    try {
        // Binding ::1 throws std::system_error where the system has no IPv6 loopback, and the test
        // is then skipped.
        v6 = std::make_unique<CheckedDnsDaemon>(answerWith({txtRecord({"Version=v6"})}), "::1");
    } catch (const std::system_error &error) {
        GTEST_SKIP() << "no IPv6 loopback: " << error.what();
    }
    // An IPv6 address is written with square brackets, as the address parser requires.
    EXPECT_EQ(v6->address(), "[::1]:" + std::to_string(v6->port()));
    EXPECT_EQ(queryAt(v6->address()),
              R"({"error":"","version":"v6","hostname":"","api_sync":"","isRunning":false,)"
              R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
              R"("allowSharingDiagnostics":false})");
}

TEST_F(StatusQueryTest, FailureDescriptionIsEscapedInJson) {
    EXPECT_EQ(queryAt("<a>&b"), failureRecord(R"(address \"\u003ca\u003e\u0026b\" has no port)"));
}

// Two threads query different daemons at once; any state shared between calls would show up as a
// record with the other daemon's version.
TEST_F(StatusQueryTest, OverlappingCallsEachGetTheirOwnDaemonsAnswer) {
    CheckedDnsDaemon first(answerWith({txtRecord({"Version=first"})}));
    CheckedDnsDaemon second(answerWith({txtRecord({"Version=second"})}));
    testsupport::TempDir otherDir;
    const brevanelib::PathPair otherPaths{(otherDir / "a/daemon.info").string(),
                                          (otherDir / "b/daemon.info").string()};
    // The first pair has its first file and the second pair only its second, so one thread also
    // uses the fallback to the second path.
    testsupport::writeFile(paths_[0], "Address=" + first.address() + "\n");
    testsupport::writeFile(otherPaths[1], "Address=" + second.address() + "\n");

    // One vector per thread, so the threads share nothing that needs a lock.
    std::vector<std::string> results[2];
    std::vector<std::thread> threads;
    threads.reserve(2);
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // 50 calls per thread give the calls many chances to overlap.
                results[t].push_back(brevanelib::trayIconStatusInner(t == 0 ? paths_ : otherPaths));
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 2; ++t) {
        const std::string version = t == 0 ? "first" : "second";
        for (const auto &json : results[t]) {
            // An empty error together with the thread's own version proves that the call got its
            // own daemon's reply.
            EXPECT_NE(json.find(R"("error":"","version":")" + version + "\""), std::string::npos)
                << json;
        }
    }
}

// Port 53 needs root and a free port; where it cannot be bound these are skipped.
class DefaultServerTest : public StatusQueryTest {
protected:
    // Port 53 is what an empty address or absent info files resolve to, so these tests need a
    // daemon there.
    void SetUp() override {
        try {
            daemon_ = std::make_unique<CheckedDnsDaemon>(
                [this](std::string_view query) {
                    // The daemon's thread reads respond_ while a test may replace it through
                    // respondWith, so both sides take the mutex.
                    const std::lock_guard lock(mutex_);
                    return respond_(query);
                },
                "127.0.0.1", 53);
        } catch (const std::system_error &error) {
            GTEST_SKIP() << "cannot listen on 127.0.0.1:53: " << error.what();
        }
    }

    // The daemon's thread answers with it.
    void respondWith(FakeDnsDaemon::Responder respond) {
        const std::lock_guard lock(mutex_);
        respond_ = std::move(respond);
    }

private:
    std::mutex mutex_;
    // Answers each query until a test calls respondWith.
    FakeDnsDaemon::Responder respond_ = answerWith({txtRecord({"Version=on-53"})});
    std::unique_ptr<CheckedDnsDaemon> daemon_;
};

TEST_F(DefaultServerTest, EmptyAddressAsksPort53OfTheLocalSystem) {
    EXPECT_EQ(query("Address=\n"),
              R"({"error":"","version":"on-53","hostname":"","api_sync":"","isRunning":false,)"
              R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
              R"("allowSharingDiagnostics":false})");
}

TEST_F(DefaultServerTest, FailureWithoutInfoFilesHasEmptyTexts) {
    respondWith(
        [](std::string_view) { return std::vector<std::string>{std::string(11, '\0')}; });
    EXPECT_EQ(
        brevanelib::trayIconStatusInner(paths_),
        R"json({"error":"reply from 127.0.0.1:53 is shorter than a DNS header (11 bytes)",)json"
        R"("version":"","hostname":"","api_sync":"","isRunning":false,"isEncrypted":false,)"
        R"("allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})");
}

} // namespace
