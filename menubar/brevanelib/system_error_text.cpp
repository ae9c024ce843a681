#include "system_error_text.h"

#include <cstring>

namespace brevanelib {

namespace {

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

} // namespace

std::string lowerInitial(std::string text) {
    if (text.size() > 1 && isUpper(text[0]) && isLower(text[1])) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string systemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, in `buffer` or in static storage.
    std::string text = ::strerror_r(error, buffer, sizeof buffer);
    if (text.empty()) {
        return "error " + std::to_string(error);
    }
    return lowerInitial(std::move(text));
}

} // namespace brevanelib
