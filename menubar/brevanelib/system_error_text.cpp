/*
 * Rewords the system's errno descriptions so that they read naturally after a colon in a failure
 * message.
 */
#include "system_error_text.h"

#include "errno_text.h"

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
    // Both of the first two characters are checked, so a leading acronym or "I/O" keeps its
    // capital letter.
    if (text.size() > 1 && isUpper(text[0]) && isLower(text[1])) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string systemErrorText(int error) {
    return lowerInitial(common::errnoText(error));
}

} // namespace brevanelib
