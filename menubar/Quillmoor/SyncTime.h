// The daemon's time of last synchronisation as a local display text.
#pragma once

#include <QString>

// Parses `apiSync` as "yyyy-MM-dd'T'HH:mm:ssZ" (for example
// 2024-07-01T23:30:00-0700) and formats the instant as "yyyy-MM-dd HH:mm:ss"
// in the system's current time zone. Empty when `apiSync` is empty or does
// not parse as a whole.
QString localSyncTime(const QString &apiSync);
