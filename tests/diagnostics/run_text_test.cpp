// The texts a run makes: its timestamp and the diagnostic info record.
#include "DiagnosticInfoJson.h"
#include "DiagnosticReportGenerator.h"
#include "mount_namespace.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <unicode/locid.h>

#include <cstdlib>
#include <filesystem>

namespace {

class RunTimestamp : public testing::Test {
protected:
    void SetUp() override {
        const char *tz = std::getenv("TZ");
        savedZone_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        savedLocale_ = icu::Locale::getDefault();
    }
    void TearDown() override {
        if (savedZone_) {
            ::setenv("TZ", savedZone_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale_, status);
    }

    static void useLocale(const char *name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

private:
    std::optional<std::string> savedZone_;
    icu::Locale savedLocale_;
};

TEST_F(RunTimestamp, FollowsThePatternAndTheZoneTheSystemHasNow) {
    useLocale("en_US");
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
    if (!insidePrivateMountNamespace()) {
        return rerunInPrivateMountNamespace();
    }
    // A folder of our own stands in for /etc, whose localtime link we change.
    testsupport::TempDir etc;
    const auto link = etc / "localtime";
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/Los_Angeles", link);
    const auto mount = ScopedMount::bind(etc.path(), "/etc");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot bind a folder over /etc: " << mount.error();
    }
    useLocale("en_US");
    ::unsetenv("TZ");

    const QString before = getCurrentTimestamp();
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/New_York", link);
    const QString after = getCurrentTimestamp();

    EXPECT_TRUE(before.endsWith(" PST") || before.endsWith(" PDT")) << before.toStdString();
    EXPECT_TRUE(after.endsWith(" EST") || after.endsWith(" EDT")) << after.toStdString();
}

TEST_F(RunTimestamp, UsesTheDigitsOfTheUsersLocale) {
    useLocale("ar_EG");
    ::setenv("TZ", "UTC", 1);
    const QString text = getCurrentTimestamp();
    ASSERT_FALSE(text.isEmpty());
    // Arabic-Indic digits, U+0660 to U+0669.
    EXPECT_GE(text.at(0).unicode(), 0x0660);
    EXPECT_LE(text.at(0).unicode(), 0x0669);
}

struct Escape {
    const char *name;
    QString reason;
    std::string json;
};

class InfoRecordEscaping : public testing::TestWithParam<Escape> {};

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
