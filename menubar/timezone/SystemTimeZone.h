// The system's time zone at one instant, for ICU's date formatters.
//
// The C library reads every form TZ may take, the POSIX rules among them
// ("CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30"); ICU reads only zone names
// and falls back to another zone for the rest. The C library's local time is
// therefore the one that counts, and ICU's zone serves only where it agrees.
#pragma once

#include <unicode/timezone.h>

#include <memory>
#include <string>

// Not `timezone`, which <time.h> declares as a variable.
namespace time_zone {

struct SystemTimeZone {
    // ICU's own zone when ICU knows the system's zone; otherwise the C
    // library's offset at the instant, without a name of its own.
    std::unique_ptr<icu::TimeZone> zone;
    // The C library's abbreviation at the instant ("CEST", "+0330") when ICU
    // has no name for the zone; empty when ICU's names apply, or when the C
    // library has no abbreviation either.
    std::string abbreviation;
};

// The zone as the system has it now (TZ, else /etc/localtime), read anew on
// each call.
SystemTimeZone systemTimeZoneAt(UDate instant);

} // namespace time_zone
