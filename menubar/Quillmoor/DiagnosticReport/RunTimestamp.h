// The run timestamp for one instant.
#pragma once

#include <QString>

#include <unicode/utypes.h>

// `instant` as "yyyy-MM-dd HH-mm-ss zzz" in the user's locale for dates and
// in the time zone the system has now.
QString runTimestampAt(UDate instant);
