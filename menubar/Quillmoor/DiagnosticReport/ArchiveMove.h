// Moving a finished archive to where the user finds it.
#pragma once

#include "result.h"

#include <string>

namespace diagnostic_report {

// Moves the file `from` to `to` and never replaces anything at `to`. Within
// one file system that is a rename; across file systems (or where the file
// system cannot rename without replacing) the file is copied into a
// destination that this call creates, synced, and only then is `from`
// removed. On failure nothing is left at `to` that this call made, and
// `from` stays.
common::Result<void> moveWithoutReplacing(const std::string &from, const std::string &to);

} // namespace diagnostic_report
