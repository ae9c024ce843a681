#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace brevanelib {

namespace {

std::string_view withoutLineEnd(const char *begin, const char *end) {
    if (end != begin && end[-1] == '\r') {
        --end;
    }
    return {begin, static_cast<std::size_t>(end - begin)};
}

} // namespace

void readLines(const ReadBytes &read, const OnLine &onLine) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kLineBufferBytes);
    char *const data = buffer.get();
    std::size_t start = 0; // first byte of the current line
    std::size_t end = 0;   // one past the last byte read
    std::size_t scanned = 0;

    for (;;) {
        const auto *newline =
            static_cast<const char *>(std::memchr(data + scanned, '\n', end - scanned));
        if (newline != nullptr) {
            onLine(withoutLineEnd(data + start, newline));
            start = static_cast<std::size_t>(newline - data) + 1;
            scanned = start;
            continue;
        }
        scanned = end;
        if (start > 0) {
            std::memmove(data, data + start, end - start);
            end -= start;
            scanned = end;
            start = 0;
        }
        if (end == kLineBufferBytes) {
            return; // this line and its line end cannot fit
        }
        const ssize_t count = read(data + end, kLineBufferBytes - end);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return; // a line cut short by a read error is not handed on
        }
        if (count == 0) {
            if (end > 0) {
                onLine(withoutLineEnd(data, data + end)); // last line without a line feed
            }
            return;
        }
        end += static_cast<std::size_t>(count);
    }
}

void readLines(int fd, const OnLine &onLine) {
    readLines([fd](char *buffer, std::size_t capacity) { return ::read(fd, buffer, capacity); },
              onLine);
}

} // namespace brevanelib
