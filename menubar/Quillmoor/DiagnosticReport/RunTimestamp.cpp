#include "RunTimestamp.h"

#include "DateLocale.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>

QString runTimestampAt(UDate instant) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale follows the messages locale; dates have their own.
    const icu::Locale locale(dateLocaleId(std::getenv).c_str());
    icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd HH-mm-ss zzz"), locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // ICU keeps its default zone from the first use; the run wants the
    // system's zone as it is now.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString text;
    format.format(instant, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
