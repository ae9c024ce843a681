// Plain log lines on standard output.
#pragma once

#include <string>
#include <string_view>

// Writes `text` and a line feed to standard output with one write, so that a
// line is never split by another writer.
void writeOutputLine(std::string_view text);

// "path: system error text" for the errno value `error`.
std::string describeSystemError(std::string_view path, int error);
