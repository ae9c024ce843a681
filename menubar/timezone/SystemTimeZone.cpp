#include "SystemTimeZone.h"

#include <unicode/simpletz.h>

#include <cmath>
#include <ctime>
#include <utility>

namespace time_zone {

namespace {

// Whether ICU's zone is one of ICU's own and agrees with the C library at the
// instant. A zone that ICU made up from a name it does not know, or the zone
// it fell back to from a rule it cannot read, fails one of the two.
bool icuKnows(const icu::TimeZone &zone, UDate instant, long offsetSeconds) {
    icu::UnicodeString id;
    icu::UnicodeString canonical;
    UBool isSystemZone = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(zone.getID(id), canonical, isSystemZone, status);
    if (U_FAILURE(status) || !isSystemZone) {
        return false;
    }
    int32_t raw = 0;
    int32_t daylight = 0;
    zone.getOffset(instant, false, raw, daylight, status);
    return U_SUCCESS(status) && raw + daylight == offsetSeconds * 1000;
}

} // namespace

SystemTimeZone systemTimeZoneAt(UDate instant) {
    // ICU keeps its default zone from the first use; this asks the host again.
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    const auto seconds = static_cast<std::time_t>(std::floor(instant / 1000.0));
    // localtime_r need not look at TZ or the zone file again; tzset does.
    ::tzset();
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr || icuKnows(*host, instant, local.tm_gmtoff)) {
        return {std::move(host), {}};
    }
    // ICU's ID for a zone it does not know; its "zzz" is the offset
    // ("GMT+3:30"), for a zone the C library gives no abbreviation either.
    return {std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(local.tm_gmtoff * 1000),
                                                  icu::UnicodeString(u"Etc/Unknown")),
            local.tm_zone != nullptr ? local.tm_zone : ""};
}

} // namespace time_zone
