/*
 * Formats an instant for a run's name with ICU, using the zone the system reports for that instant
 * and the locale chosen for dates. When the system lookup gives an abbreviation, it takes the
 * place of ICU's "zzz" at the end; otherwise ICU writes the zone name itself.
 */
#include "RunTimestamp.h"

#include "DateLocale.h"
#include "SystemTimeZone.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cstdlib>

namespace diagnostic_report {

QString runTimestampAt(UDate instant) {
    time_zone::SystemTimeZone system = time_zone::systemTimeZoneAt(instant);
    const bool abbreviated = !system.abbreviation.empty();
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale follows the messages locale; dates have their own.
    const icu::Locale locale(dateLocaleId(std::getenv).c_str());
    icu::SimpleDateFormat format(abbreviated ? icu::UnicodeString(u"yyyy-MM-dd HH-mm-ss")
                                             : icu::UnicodeString(u"yyyy-MM-dd HH-mm-ss zzz"),
                                 locale, status);
    if (U_FAILURE(status)) {
        // An empty string is returned when ICU cannot build the formatter.
        return {};
    }
    // adoptTimeZone takes ownership, hence release().
    format.adoptTimeZone(system.zone.release());
    icu::UnicodeString text;
    format.format(instant, text);
    if (abbreviated) {
        text.append(u' ').append(icu::UnicodeString::fromUTF8(system.abbreviation));
    }
    // UnicodeString holds UTF-16 code units, the same units as QChar, so the buffer is copied
    // unchanged.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace diagnostic_report
