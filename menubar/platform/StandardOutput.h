// Log lines on the standard streams.
#pragma once

#include <string_view>

namespace platform {

// Writes `text` and one line feed to standard output with a single write, so
// that lines from several threads never mix. A text with line feeds of its own
// stays whole. Write failures pass without a word.
void printLine(std::string_view text);

// The same on standard error.
void printErrorLine(std::string_view text);

} // namespace platform
