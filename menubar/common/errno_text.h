// The system's description of an errno value.
#pragma once

#include <cstring>
#include <string>

namespace common {

// "No such file or directory" for ENOENT; never empty. Safe from any thread,
// unlike strerror().
inline std::string errnoText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, in `buffer` or in static storage.
    std::string text = ::strerror_r(error, buffer, sizeof buffer);
    if (text.empty()) {
        return "error " + std::to_string(error);
    }
    return text;
}

} // namespace common
