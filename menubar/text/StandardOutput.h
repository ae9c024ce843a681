// Log lines on the standard streams.
#pragma once

#include <string_view>

namespace text {

// Writes `text` and one line feed to standard output. Lines from several
// threads never mix: a text with line feeds of its own stays whole. Write
// failures pass without a word.
void printLine(std::string_view text);

// Writes `bytes` as UTF-8 text (each ill-formed sequence as U+FFFD) and one
// line feed to standard output, in pieces of bounded size, so that a long
// text is never copied whole; no other line lands inside it.
void printRepairedLine(std::string_view bytes);

// The same as printLine on standard error.
void printErrorLine(std::string_view text);

} // namespace text
