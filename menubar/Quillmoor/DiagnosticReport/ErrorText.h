// Error descriptions of the diagnostic run.
#pragma once

#include "result.h"

#include <string_view>

namespace diagnostic_report {

// "path: system error text" for the errno value `error`.
common::Failure systemFailure(std::string_view path, int error);

} // namespace diagnostic_report
