// Moving a finished archive to where the user finds it.
#pragma once

#include <optional>
#include <string>

// Moves the file `from` to `to` and never replaces anything at `to`. Within
// one file system that is a rename; across file systems (or where the file
// system cannot rename without replacing) the file is copied into a
// destination that this call creates, synced, and only then is `from`
// removed. On failure nothing is left at `to` that this call made, `from`
// stays, and the failure's description is returned.
std::optional<std::string> moveWithoutReplacing(const std::string &from, const std::string &to);
