// The texts a run makes: its timestamp and the diagnostic info record.
#include "DateLocale.h"
#include "DiagnosticInfoJson.h"
#include "DiagnosticReportGenerator.h"
#include "RunTimestamp.h"
#include "mount_namespace.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

namespace {

using diagnostic_report::dateLocaleId;
using diagnostic_report::DiagnosticInfo;
using diagnostic_report::getCurrentTimestamp;
using diagnostic_report::runTimestampAt;
using diagnostic_report::serializeDiagnosticInfo;

// Keeps the zone and locale variables of the test and restores them.
class RunTimestamp : public testing::Test {
protected:
    // Every variable is recorded, set or not, and then unset. Each test therefore starts with none
    // of them and sets only what it needs.
    void SetUp() override {
        for (const char *name : kVariables) {
            const char *value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    // Restores exactly what SetUp recorded, undoing whatever the test set or unset.
    void TearDown() override {
        for (const auto &[name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // The user's locale for dates, in the variable the C library reads for it.
    static void useLocale(const char *name) { ::setenv("LC_TIME", name, 1); }

private:
    // LANGUAGE is not saved here; the DateLocale cases use a lookup function rather than the real
    // environment.
    static constexpr const char *kVariables[] = {"TZ", "LC_ALL", "LC_TIME", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved_;
};

// Two readings in one process under different TZ values show that getCurrentTimestamp follows a TZ
// change between calls. Either abbreviation is accepted because the season depends on when the
// test runs.
TEST_F(RunTimestamp, FollowsThePatternAndTheZoneTheSystemHasNow) {
    useLocale("en_US.UTF-8");
    const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2} (?<zone>.+)$"));

    ::setenv("TZ", "America/Los_Angeles", 1);
    const auto pacific = form.match(getCurrentTimestamp());
    ::setenv("TZ", "America/New_York", 1);
    const auto eastern = form.match(getCurrentTimestamp());

    ASSERT_TRUE(pacific.hasMatch());
    ASSERT_TRUE(eastern.hasMatch());
    EXPECT_TRUE(pacific.captured("zone") == "PST" || pacific.captured("zone") == "PDT")
        << pacific.captured("zone").toStdString();
    EXPECT_TRUE(eastern.captured("zone") == "EST" || eastern.captured("zone") == "EDT")
        << eastern.captured("zone").toStdString();
}

TEST_F(RunTimestamp, FollowsAChangeOfTheSystemsZoneFile) {
    // A folder of our own stands in for /etc, whose localtime link we change.
    testsupport::TempDir etc;
    const auto link = etc / "localtime";
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/Los_Angeles", link);
    // With TZ unset, the zone comes from /etc/localtime, so this folder is bind-mounted over /etc.
    // When mountBind gives none, the test has already been run again in a namespace or skipped,
    // and it must return at once.
    const auto mount = mountBind(etc.path(), "/etc");
    if (!mount) {
        return;
    }
    useLocale("en_US.UTF-8");
    ::unsetenv("TZ");

    const QString before = getCurrentTimestamp();
    // The link is replaced between the two readings, so the second reading must look at the zone
    // file again rather than keep the first zone.
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/New_York", link);
    const QString after = getCurrentTimestamp();

    EXPECT_TRUE(before.endsWith(" PST") || before.endsWith(" PDT")) << before.toStdString();
    EXPECT_TRUE(after.endsWith(" EST") || after.endsWith(" EDT")) << after.toStdString();
}

// The timestamp starts with the year, so its first character shows which digits were used.
TEST_F(RunTimestamp, UsesTheDigitsOfTheUsersLocale) {
    useLocale("ar_EG.UTF-8");
    // A zone ICU knows, and a rule whose time the C library works out.
    for (const char *zone : {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        ::setenv("TZ", zone, 1);
        const QString text = getCurrentTimestamp();
        ASSERT_FALSE(text.isEmpty()) << zone;
        // Arabic-Indic digits, U+0660 to U+0669.
        EXPECT_GE(text.at(0).unicode(), 0x0660) << zone;
        EXPECT_LE(text.at(0).unicode(), 0x0669) << zone;
    }
}

// LC_MESSAGES and LC_TIME get opposite locales in two rounds, so the zone's form must follow
// LC_TIME alone. A third reading then sets LC_ALL.
TEST_F(RunTimestamp, TakesTheLocaleForDatesNotTheOneForMessages) {
    // Central Europe: German names the zone (MEZ, MESZ in summer), English
    // gives only the offset.
    ::setenv("TZ", "Europe/Berlin", 1);
    const QRegularExpression german(QStringLiteral(" MES?Z$"));
    const QRegularExpression english(QStringLiteral(" GMT\\+[12]$"));

    ::setenv("LC_MESSAGES", "en_US.UTF-8", 1);
    useLocale("de_DE.UTF-8");
    const QString dates = getCurrentTimestamp();
    ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    useLocale("en_US.UTF-8");
    const QString messages = getCurrentTimestamp();
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // LC_TIME is still en_US.UTF-8 here, so a German zone name can only come from LC_ALL.
    const QString all = getCurrentTimestamp();

    EXPECT_TRUE(german.match(dates).hasMatch()) << dates.toStdString();
    EXPECT_TRUE(english.match(messages).hasMatch()) << messages.toStdString();
    EXPECT_TRUE(german.match(all).hasMatch()) << "LC_ALL comes first: " << all.toStdString();
}

// 2024-07-01 16:58:48 and 2024-01-15 16:58:48 UTC.
constexpr std::time_t kSummer = 1719853128;
constexpr std::time_t kWinter = 1705337928;

struct ZoneCase {
    const char *name;
    const char *timeZone; // null: TZ unset, the zone file decides
    std::time_t instant;
    const char *locale;
    const char *zoneName; // what follows the time
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ZoneCase &c, std::ostream *os) {
    *os << c.name;
}

// Inherits RunTimestamp's saving and restoring, so each case's TZ and LC_TIME changes are undone.
class RunTimestampInZone : public RunTimestamp, public testing::WithParamInterface<ZoneCase> {};

// The wall clock is the one the C library gives for the moment, whatever form
// TZ has; the name is ICU's where ICU knows the zone, else the C library's.
TEST_P(RunTimestampInZone, ShowsTheCLibrarysLocalTime) {
    // The zone file names a zone that none of the rules has at either moment,
    // so that a reading which falls back to it shows.
    testsupport::TempDir etc;
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/Los_Angeles", etc / "localtime");
    const auto mount = mountBind(etc.path(), "/etc");
    if (!mount) {
        return;
    }
    const ZoneCase &c = GetParam();
    useLocale(c.locale);
    // A null timeZone leaves TZ unset, as SetUp left it, so the bound /etc/localtime (Los Angeles)
    // decides. The ZoneFile cases therefore expect PDT and PST.
    if (c.timeZone != nullptr) {
        ::setenv("TZ", c.timeZone, 1);
    }
    ::tzset();
    // tzset runs first because localtime_r need not read TZ again by itself.
    std::tm local{};
    ASSERT_NE(::localtime_r(&c.instant, &local), nullptr);
    char wallClock[32];
    // strftime returns 0 if the text does not fit; this format makes 19 characters.
    ASSERT_NE(std::strftime(wallClock, sizeof wallClock, "%Y-%m-%d %H-%M-%S", &local), 0U);

    // runTimestampAt takes an ICU UDate, which counts milliseconds since the epoch, hence the
    // factor of 1000. The expected text is the C library's wall clock, a space, then zoneName.
    EXPECT_EQ(runTimestampAt(static_cast<UDate>(c.instant) * 1000.0).toStdString(),
              std::string(wallClock) + " " + c.zoneName);
}

// The last argument names each instance after its case, so a failure reads as
// .../PosixRuleInSummer rather than an index.
INSTANTIATE_TEST_SUITE_P(
    Zones, RunTimestampInZone,
    testing::Values(
        ZoneCase{"PosixRuleInSummer", "CET-1CEST,M3.5.0,M10.5.0/3", kSummer, "en_US.UTF-8", "CEST"},
        ZoneCase{"PosixRuleInWinter", "CET-1CEST,M3.5.0,M10.5.0/3", kWinter, "en_US.UTF-8", "CET"},
        ZoneCase{"PosixRuleWestOfUtc", "EST5EDT,M3.2.0,M11.1.0", kSummer, "en_US.UTF-8", "EDT"},
        ZoneCase{"PosixRuleWithoutDst", "JST-9", kWinter, "en_US.UTF-8", "JST"},
        ZoneCase{"OffsetOnlyRule", "<+0330>-3:30", kSummer, "en_US.UTF-8", "+0330"},
        ZoneCase{"ZoneFileByPath", "/usr/share/zoneinfo/Europe/Berlin", kSummer, "de_DE.UTF-8",
                 "CEST"},
        // The C library reads this as UTC without a name; ICU names the offset.
        ZoneCase{"RuleWithoutAName", "<>-2", kSummer, "en_US.UTF-8", "GMT"},
        ZoneCase{"OlsonNameInSummer", "Europe/Berlin", kSummer, "de_DE.UTF-8", "MESZ"},
        ZoneCase{"OlsonNameInWinter", "Europe/Berlin", kWinter, "de_DE.UTF-8", "MEZ"},
        ZoneCase{"OlsonNameWestOfUtc", "America/New_York", kSummer, "en_US.UTF-8", "EDT"},
        ZoneCase{"ZoneFileInSummer", nullptr, kSummer, "en_US.UTF-8", "PDT"},
        ZoneCase{"ZoneFileInWinter", nullptr, kWinter, "en_US.UTF-8", "PST"},
        ZoneCase{"Utc", "UTC", kSummer, "en_US.UTF-8", "UTC"}),
    [](const auto &info) { return std::string(info.param.name); });

struct LocaleCase {
    const char *name;
    std::map<std::string, std::string> environment;
    const char *expected;
};

class DateLocale : public testing::TestWithParam<LocaleCase> {};

// dateLocaleId reads variables through the given function, so each case supplies a map; a name
// absent from the map gives null.
TEST_P(DateLocale, PicksAsTheCLibraryDoesForLcTime) {
    const auto &environment = GetParam().environment;
    const auto lookup = [&](const char *name) -> const char * {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(dateLocaleId(lookup), GetParam().expected);
}

// The cases pin the order LC_ALL, then LC_TIME, then LANG, with empty values skipped. C, C.UTF-8
// and POSIX become en_US_POSIX, and the encoding is dropped. A modifier is upper-cased and
// appended, as in de_DE_EURO. LC_MESSAGES and LANGUAGE are ignored.
INSTANTIATE_TEST_SUITE_P(
    Environments, DateLocale,
    testing::Values(
        LocaleCase{"NothingSet", {}, "en_US_POSIX"},
        LocaleCase{"OnlyLang", {{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        LocaleCase{
            "LcTimeBeforeLang", {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fr_CA.UTF-8"}}, "fr_CA"},
        LocaleCase{
            "LcAllBeforeLcTime", {{"LC_ALL", "ja_JP.UTF-8"}, {"LC_TIME", "fr_CA.UTF-8"}}, "ja_JP"},
        LocaleCase{"EmptyCountsAsUnset",
                   {{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", "pt_BR.UTF-8"}},
                   "pt_BR"},
        LocaleCase{"MessagesLocaleIsNotDates",
                   {{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANGUAGE", "de"}},
                   "en_US_POSIX"},
        LocaleCase{
            "CInAnEncoding", {{"LC_TIME", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "en_US_POSIX"},
        LocaleCase{"Posix", {{"LANG", "POSIX"}}, "en_US_POSIX"},
        LocaleCase{"Modifier", {{"LANG", "de_DE.ISO-8859-15@euro"}}, "de_DE_EURO"},
        LocaleCase{"NoTerritory", {{"LANG", "ar.UTF-8"}}, "ar"}),
    [](const auto &info) { return std::string(info.param.name); });

// A reason text and the escaped form expected between its JSON quotes.
struct Escape {
    const char *name;
    QString reason;
    std::string json;
};

class InfoRecordEscaping : public testing::TestWithParam<Escape> {};

// The whole record is compared, so the field names and their order, reason, client_id, hostname,
// username, timestamp, are fixed too.
TEST_P(InfoRecordEscaping, ReasonIsWrittenAsTheReportingSideExpects) {
    DiagnosticInfo info{GetParam().reason, "id", "host", "user", "2024-01-02 03-04-05 UTC"};
    EXPECT_EQ(serializeDiagnosticInfo(info),
              "{\"reason\":\"" + GetParam().json +
                  "\",\"client_id\":\"id\",\"hostname\":\"host\",\"username\":\"user\","
                  "\"timestamp\":\"2024-01-02 03-04-05 UTC\"}");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InfoRecordEscaping,
    testing::Values(
        Escape{"Empty", QString(), ""}, Escape{"Solidus", QStringLiteral("a/b"), "a\\/b"},
        Escape{"QuoteAndBackslash", QStringLiteral("\"x\\y\""), "\\\"x\\\\y\\\""},
        Escape{"ShortEscapes", QStringLiteral("\b\f\n\r\t"), "\\b\\f\\n\\r\\t"},
        Escape{"OtherControls", QString::fromUtf8("\x01\x1f\x7f", 3), "\\u0001\\u001f\x7f"},
        Escape{"NulByte", QString(QChar(0)), "\\u0000"},
        Escape{"NonAsciiRaw", QString::fromUtf8("\xc3\xa9\xe2\x80\x9c\xe2\x80\xa8\xf0\x9f\x98\x80"),
               "\xc3\xa9\xe2\x80\x9c\xe2\x80\xa8\xf0\x9f\x98\x80"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
