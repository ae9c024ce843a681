/*
 * Builds an error line: the path, a colon, then errno's text.
 */
#include "ErrorText.h"

#include "errno_text.h"

std::string describeSystemError(std::string_view path, int error) {
    std::string text(path);
    text.append(": ");
    text.append(common::errnoText(error));
    return text;
}
