// Opening a file that the daemon writes, so that whatever stands at its path
// cannot hold the caller.
#pragma once

#include "unique_fd.h"

#include <string>

namespace brevanelib {

// The file at `path` (symbolic links followed) open for reading, when it is
// a regular file or a folder (reading a folder fails at once). Anything else
// is left unopened, like a missing file: a named pipe blocks its opening or
// reading, and a device such as /dev/urandom may never end.
common::UniqueFd openDaemonFile(const std::string &path);

} // namespace brevanelib
