/*
 * Writes text plus a line feed to standard output or error: the whole line is built in one buffer
 * and write is repeated until every byte has gone out.
 */
#include "Console.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

void writeLine(int fd, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    const char *data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        // A write cut short by a signal is retried; any other failure, or a zero-byte write,
        // silently drops the rest of the line.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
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

void printLine(const QString &text) {
    // A QString goes out as its UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    writeLine(STDOUT_FILENO, std::string_view(utf8.constData(), utf8.size()));
}

void printErrorLine(std::string_view text) {
    writeLine(STDERR_FILENO, text);
}

} // namespace platform
