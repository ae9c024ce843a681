// Reading the names in a folder that is already open.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The names in the open folder `fd`, sorted, without "." and "..". On failure
// returns none and sets `error` to the errno value.
std::optional<std::vector<std::string>> listFolder(int fd, int &error);
