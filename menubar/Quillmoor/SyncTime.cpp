#include "SyncTime.h"

#include "SystemTimeZone.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::UnicodeString toUnicode(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString localSyncTime(const QString &apiSync) {
    if (apiSync.isEmpty()) {
        return {};
    }
    // A fixed POSIX locale: Gregorian calendar and ASCII digits whatever the
    // user's preferences.
    const icu::Locale posix("en_US_POSIX");
    // ICU caches its default zone; ask the host for the current one each time.
    const std::unique_ptr<icu::TimeZone> hostZone(icu::TimeZone::detectHostTimeZone());

    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat parser(icu::UnicodeString(u"yyyy-MM-dd'T'HH:mm:ssZ"), posix, status);
    if (U_FAILURE(status)) {
        return {};
    }
    parser.setLenient(false);
    parser.setTimeZone(*hostZone);

    const icu::UnicodeString input = toUnicode(apiSync);
    icu::ParsePosition position(0);
    const UDate instant = parser.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return {};
    }

    icu::SimpleDateFormat formatter(icu::UnicodeString(u"yyyy-MM-dd HH:mm:ss"), posix, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The C library's local time, also where ICU cannot read the system's zone.
    formatter.adoptTimeZone(time_zone::systemTimeZoneAt(instant).zone.release());
    icu::UnicodeString output;
    formatter.format(instant, output);
    return fromUnicode(output);
}
