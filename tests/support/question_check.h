// The question of a query that reaches the fake daemon, held against the one
// the status library asks.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// Empty when `query` asks exactly one question, "status.trayicon." (in that
// case) of type TXT and class IN; otherwise what is wrong, with what it asked.
std::string statusQuestionMismatch(std::string_view query);

} // namespace testsupport
