// The run timestamp for one instant.
#pragma once

#include <QString>

#include <unicode/utypes.h>

namespace diagnostic_report {

// `instant` as "yyyy-MM-dd HH-mm-ss zzz" in the user's locale for dates and
// in the time zone the system has now, at the C library's local time. "zzz"
// is ICU's short specific name for the zone ("MESZ" in German); where ICU
// has none, the C library's abbreviation ("CEST", "+0330") stands there.
QString runTimestampAt(UDate instant);

} // namespace diagnostic_report
