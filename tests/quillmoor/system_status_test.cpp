/*
 * Tests SystemStatus, which on each update() calls its source for a status text and decodes it as
 * a JSON record. On success it takes over every field; on failure it prints one "error = " line to
 * stdout and keeps every field as it was. StatusText counts its calls, which shows that
 * construction asks the source nothing and each update asks once. Fields snapshots the public
 * members so that a whole state compares in one expectation. lastSync turns api_sync's offset
 * timestamp into local "yyyy-MM-dd HH:mm:ss" under the TZ each case sets. statusImageName is
 * "iconOn" in these cases only when isRunning is true and error is empty.
 */
#include "SystemStatus.h"
#include "qt_printers.h"
#include "status_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Runs each case under its own TZ and restores the old one.
class ScopedTimeZone {
public:
    // Saves TZ only if it is set, so the destructor can tell restoring it apart from removing it.
    explicit ScopedTimeZone(const char *zone) {
        if (const char *old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
    }
    // Puts the earlier TZ back, or unsets it if there was none, so later tests see the environment
    // they started with.
    ~ScopedTimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

private:
    std::optional<std::string> old_;
};

// The members of SystemStatus that the tests compare, in the order `of` copies them. The defaulted
// == compares all eight.
struct Fields {
    QString version, hostname, lastSync;
    bool isRunning, isEncrypted, allowSharingDiagnostics, allowRemoteDiagnostics;
    QString statusImageName;

    static Fields of(const SystemStatus &s) {
        return {s.version,
                s.hostname,
                s.lastSync,
                s.isRunning,
                s.isEncrypted,
                s.allowSharingDiagnostics,
                s.allowRemoteDiagnostics,
                s.statusImageName};
    }
    bool operator==(const Fields &) const = default;
};

void PrintTo(const Fields &f, std::ostream *os) {
    *os << "{version=" << f.version.toStdString() << " hostname=" << f.hostname.toStdString()
        << " lastSync=" << f.lastSync.toStdString() << " running=" << f.isRunning
        << " encrypted=" << f.isEncrypted << " sharing=" << f.allowSharingDiagnostics
        << " remote=" << f.allowRemoteDiagnostics << " image=" << f.statusImageName.toStdString()
        << "}";
}

// A new status has empty texts, every flag false and "iconOff", and its constructor never calls
// the source.
TEST(SystemStatus, StartsEmptyOffAndAsksNothing) {
    StatusText source;
    SystemStatus status(source);
    EXPECT_EQ(Fields::of(status), (Fields{"", "", "", false, false, false, false, "iconOff"}));
    EXPECT_EQ(*source.calls, 0);
}

// A TZ to decode under, the record the source returns, and the fields expected afterwards.
struct DecodedCase {
    const char *name;
    const char *timeZone;
    std::string json;
    Fields expected;
};

void PrintTo(const DecodedCase &c, std::ostream *os) {
    *os << c.name;
}

class SystemStatusDecodes : public testing::TestWithParam<DecodedCase> {};

// lastSync is preset to "stale", so cases that expect an empty lastSync prove update overwrote it.
// An empty stdout shows a successful decode prints nothing.
TEST_P(SystemStatusDecodes, TakesTheRecordOverWithoutAWord) {
    const DecodedCase &c = GetParam();
    ScopedTimeZone zone(c.timeZone);
    StatusText source;
    SystemStatus status(source);
    status.lastSync = "stale";
    *source.text = c.json;

    testing::internal::CaptureStdout();
    status.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Fields::of(status), c.expected);
    EXPECT_EQ(*source.calls, 1);
}

// Local time follows TZ. Etc/GMT-1 is UTC+1, so 03:04:05+0000 shows as 04:04:05. In July the POSIX
// rule is in summer time (+2), so 16:58:48 becomes 18:58:48. 23:30-0700 is 06:30 UTC on the next
// day, which is 10:00 under +03:30. An unparsable or trailing-text sync empties lastSync instead
// of failing. Escapes are undone once by JSON and no further.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemStatusDecodes,
    testing::Values(
        DecodedCase{"OneHourAheadOfUtc",
                    "Etc/GMT-1",
                    statusRecord("", "3.1", "host-a", "2024-01-02T03:04:05+0000", true),
                    {"3.1", "host-a", "2024-01-02 04:04:05", true, false, false, false, "iconOn"}},
        DecodedCase{"BerlinInWinter",
                    "Europe/Berlin",
                    statusRecord("", "3.1", "h", "2024-01-02T03:04:05+0000", true),
                    {"3.1", "h", "2024-01-02 04:04:05", true, false, false, false, "iconOn"}},
        DecodedCase{"PosixRuleInWinter",
                    "CET-1CEST,M3.5.0,M10.5.0/3",
                    statusRecord("", "3.1", "h", "2024-01-02T03:04:05+0000", true),
                    {"3.1", "h", "2024-01-02 04:04:05", true, false, false, false, "iconOn"}},
        DecodedCase{"PosixRuleInSummer",
                    "CET-1CEST,M3.5.0,M10.5.0/3",
                    statusRecord("", "3.1", "h", "2024-07-01T16:58:48+0000", true),
                    {"3.1", "h", "2024-07-01 18:58:48", true, false, false, false, "iconOn"}},
        DecodedCase{"OffsetOnlyRule",
                    "<+0330>-3:30",
                    statusRecord("", "3.1", "h", "2024-07-01T23:30:00-0700", true),
                    {"3.1", "h", "2024-07-02 10:00:00", true, false, false, false, "iconOn"}},
        DecodedCase{"DateRollsOver",
                    "UTC",
                    statusRecord("", "", "", "2024-07-01T23:30:00-0700", false),
                    {"", "", "2024-07-02 06:30:00", false, false, false, false, "iconOff"}},
        DecodedCase{"RunningWithErrorIsOff",
                    "UTC",
                    statusRecord("No Response Received", "", "", "", true),
                    {"", "", "", true, false, false, false, "iconOff"}},
        DecodedCase{"EmptySyncEmptiesLastSync",
                    "UTC",
                    statusRecord("", "1", "h", "", true),
                    {"1", "h", "", true, false, false, false, "iconOn"}},
        DecodedCase{"WordIsNoDate",
                    "UTC",
                    statusRecord("", "1", "h", "yesterday", true),
                    {"1", "h", "", true, false, false, false, "iconOn"}},
        DecodedCase{"TrailingTextIsNoDate",
                    "UTC",
                    statusRecord("", "1", "h", "2024-01-02T03:04:05+0000x", true),
                    {"1", "h", "", true, false, false, false, "iconOn"}},
        DecodedCase{"ExtraAndReorderedMembers",
                    "UTC",
                    R"({"allowSharingDiagnostics":true,"extra":[1,2],"isEncrypted":true,)"
                    R"("allowRemoteDiagnostics":true,"isRunning":false,"api_sync":"",)"
                    R"("hostname":"h","version":"v","error":""})",
                    {"v", "h", "", false, true, true, true, "iconOff"}},
        DecodedCase{"BackslashSequencesStay",
                    "UTC",
                    statusRecord("", "", R"(a\\\"b\\233)", "", true),
                    {"", R"(a\"b\233)", "", true, false, false, false, "iconOn"}},
        DecodedCase{"SharingFlag",
                    "UTC",
                    statusRecord("", "", "", "", true, true),
                    {"", "", "", true, false, true, false, "iconOn"}}),
    [](const auto &info) { return std::string(info.param.name); });

// errorMentions is a substring the printed error line must contain.
struct RejectedCase {
    const char *name;
    std::string json;
    const char *errorMentions;
};

void PrintTo(const RejectedCase &c, std::ostream *os) {
    *os << c.name;
}

class SystemStatusRejects : public testing::TestWithParam<RejectedCase> {};

// A first full update sets non-default values (sharing on, "iconOn"), so a rejected record that
// reset fields would change the snapshot. Exactly one newline means exactly one error line.
TEST_P(SystemStatusRejects, PrintsOneErrorLineAndKeepsEveryField) {
    const RejectedCase &c = GetParam();
    StatusText source;
    SystemStatus status(source);
    *source.text = statusRecord("", "2.0", "kept", "2024-01-02T03:04:05+0000", true, true);
    status.update();
    const Fields before = Fields::of(status);
    ASSERT_EQ(before.statusImageName, "iconOn");

    *source.text = c.json;
    testing::internal::CaptureStdout();
    status.update();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(Fields::of(status), before);
    ASSERT_TRUE(out.starts_with("error = ")) << out;
    EXPECT_TRUE(out.ends_with("\n"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find(c.errorMentions), std::string::npos) << out;
}

// Bad text and an empty string report "not valid JSON", and an array reports "object". A missing
// member, a string for a flag, null for a text and a key differing only in case each name the
// member in quotes, so keys match case-sensitively.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemStatusRejects,
    testing::Values(
        RejectedCase{"EmptyText", "", "not valid JSON"},
        RejectedCase{"NotJson", "status: fine", "not valid JSON"},
        RejectedCase{"NotAnObject", "[1]", "object"},
        RejectedCase{"MissingMember",
                     R"({"error":"","version":"","hostname":"","api_sync":"","isRunning":true,)"
                     R"("allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})",
                     "\"isEncrypted\""},
        RejectedCase{"FlagAsString",
                     R"({"error":"","version":"","hostname":"","api_sync":"","isRunning":"true",)"
                     R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
                     R"("allowSharingDiagnostics":false})",
                     "\"isRunning\""},
        RejectedCase{"NullText",
                     R"({"error":null,"version":"","hostname":"","api_sync":"","isRunning":true,)"
                     R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
                     R"("allowSharingDiagnostics":false})",
                     "\"error\""},
        RejectedCase{"KeyInAnotherCase",
                     R"({"error":"","version":"","hostname":"","api_sync":"","IsRunning":true,)"
                     R"("isEncrypted":false,"allowRemoteDiagnostics":false,)"
                     R"("allowSharingDiagnostics":false})",
                     "\"isRunning\""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SystemStatus, FirstFailingMemberInMemberOrderIsReported) {
    // "hostname" is missing and "isRunning" has the wrong type: member order
    // puts hostname first.
    const auto decoded = SystemStatus::RCData::decode(
        R"({"isRunning":1,"error":"","version":"","api_sync":"","isEncrypted":false,)"
        R"("allowRemoteDiagnostics":false,"allowSharingDiagnostics":false})");
    // decode's result tests false on failure, and failure().description carries the message.
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.failure().description.find("\"hostname\""), std::string::npos);
}

// The 0xff byte is not valid UTF-8. version ends in the replacement character, so decoding went
// ahead instead of rejecting the record.
TEST(SystemStatus, IllFormedUtf8FromTheSourceIsRepairedBeforeDecoding) {
    StatusText source;
    SystemStatus status(source);
    *source.text = statusRecord("", "v\xff", "h", "", true);
    status.update();
    EXPECT_EQ(status.version, QString::fromUtf8("v\xef\xbf\xbd"));
}

} // namespace
