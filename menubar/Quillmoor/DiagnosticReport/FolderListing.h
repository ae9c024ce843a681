// Reading the names in a folder that is already open.
#pragma once

#include "result.h"

#include <string>
#include <string_view>
#include <vector>

namespace diagnostic_report {

// The names in the open folder `fd`, sorted, without "." and "..". A failure
// is described as "path: reason" with `path` standing for the folder.
common::Result<std::vector<std::string>> listFolder(int fd, std::string_view path);

// The path of `name` in the folder `folder`: the two joined by one slash.
std::string childPath(std::string_view folder, std::string_view name);

} // namespace diagnostic_report
