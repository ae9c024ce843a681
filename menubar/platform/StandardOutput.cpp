#include "StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

void writeLine(int fd, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    const char *data = line.data();
    std::size_t left = line.size();
    // A pipe splits only a write larger than its free room; the rest follows.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

void printLine(std::string_view text) {
    writeLine(STDOUT_FILENO, text);
}

void printErrorLine(std::string_view text) {
    writeLine(STDERR_FILENO, text);
}

} // namespace platform
