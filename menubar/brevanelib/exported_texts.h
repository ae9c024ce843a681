// The two texts of the C interface, made so that nothing thrown leaves (see
// guarded_text.h): a failure becomes what a caller already expects, and
// running out of memory ends the process with "runtime: out of memory".
#pragma once

#include <string>

namespace brevanelib {

// The status record's JSON text; an unexpected failure is reported in its
// "error" member.
std::string trayIconStatusText() noexcept;

// The client identifier; empty after an unexpected failure.
std::string clientIdText() noexcept;

} // namespace brevanelib
