#include "ErrorText.h"

#include <cstring>

std::string describeSystemError(std::string_view path, int error) {
    std::string text(path);
    text.append(": ");
    text.append(std::strerror(error));
    return text;
}
