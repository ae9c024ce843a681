#include "StandardOutput.h"

#include "Utf8Text.h"
#include "write_all.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace text {
namespace {

// Bytes of a long text repaired and written at a time.
constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

// Held by whoever writes a line to standard output, for the whole line.
std::mutex &standardOutputMutex() {
    static std::mutex mutex;
    return mutex;
}

// One write for the text and its line feed, so that the line stays whole
// also among other processes writing to the same pipe.
void writeLine(int fd, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    common::writeAll(fd, line);
}

} // namespace

void printLine(std::string_view text) {
    const std::lock_guard lock(standardOutputMutex());
    writeLine(STDOUT_FILENO, text);
}

void printRepairedLine(std::string_view bytes) {
    const std::lock_guard lock(standardOutputMutex());
    Utf8Repair repair;
    while (bytes.size() > kPieceSize) {
        common::writeAll(STDOUT_FILENO, repair.next(bytes.substr(0, kPieceSize)));
        bytes.remove_prefix(kPieceSize);
    }
    // The last piece goes out with the line feed in one write.
    std::string last(repair.next(bytes));
    last.append(repair.finish());
    last.push_back('\n');
    common::writeAll(STDOUT_FILENO, last);
}

void printErrorLine(std::string_view text) {
    writeLine(STDERR_FILENO, text);
}

} // namespace text
