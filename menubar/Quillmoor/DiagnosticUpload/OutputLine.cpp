/*
 * Writes log lines to standard output and formats errno values with their path.
 */
#include "OutputLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

void writeOutputLine(std::string_view text) {
    std::string line;
    // Joining the text and the line feed first lets a single write carry both.
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    const char *data = line.data();
    std::size_t left = line.size();
    // Only a pipe that is nearly full splits a write; the rest follows at once.
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                // An interrupted write is retried; any other error drops the rest of the line
                // without a report.
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::string describeSystemError(std::string_view path, int error) {
    std::string text(path);
    text.append(": ");
    text.append(std::strerror(error));
    return text;
}
