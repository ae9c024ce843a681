// Log lines on the standard streams. Each line goes out in one write, so
// lines from several threads never interleave.
#pragma once

#include <QString>
#include <string_view>

namespace platform {

// Writes `text` and a line feed to standard output.
void printLine(std::string_view text);
void printLine(const QString &text);

// Writes `text` and a line feed to standard error.
void printErrorLine(std::string_view text);

} // namespace platform
