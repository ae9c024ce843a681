// Line-by-line reading of the daemon's text files through a bounded buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace brevanelib {

// The line buffer never grows beyond this; a line together with its line end
// must fit into it.
inline constexpr std::size_t kLineBufferBytes = 65536;

// Reads up to `capacity` bytes into `buffer`; returns the count, 0 at the end,
// or -1 with errno set.
using ReadBytes = std::function<ssize_t(char *buffer, std::size_t capacity)>;

// Called with each line, without its line feed and without one carriage
// return directly before it. The view is valid only during the call.
using OnLine = std::function<void(std::string_view line)>;

// Hands every line from `read` to `onLine`. A last line without a line feed
// counts too. Stops silently at the end, at a read error (dropping the line
// it cut short), or before the first line that does not fit the buffer with
// its line end.
void readLines(const ReadBytes &read, const OnLine &onLine);

// The same for an open file descriptor.
void readLines(int fd, const OnLine &onLine);

} // namespace brevanelib
