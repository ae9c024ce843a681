// Error descriptions of the diagnostic run.
#pragma once

#include <string>
#include <string_view>

// "path: system error text" for the errno value `error`.
std::string describeSystemError(std::string_view path, int error);
