// Which locale dates are written in.
#pragma once

#include <functional>
#include <string>

// Looks up an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char *(const char *name)>;

namespace diagnostic_report {

// The ICU locale ID for dates: the POSIX locale that the C library takes for
// LC_TIME (LC_ALL, then LC_TIME, then LANG, the first that is set and not
// empty), in ICU's form. "C", "POSIX" or none at all is en_US_POSIX, as ICU
// itself takes them.
std::string dateLocaleId(const EnvironmentLookup &variable);

} // namespace diagnostic_report
