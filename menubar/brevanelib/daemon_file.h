// Opening a file that the daemon writes, so that whatever stands at its path
// cannot hold the caller.
#pragma once

#include "unique_fd.h"

#include <string>

namespace brevanelib {

// What stands at the path of a daemon file.
struct DaemonFile {
    // Open for reading when the path (symbolic links followed) opens as a
    // regular file or a folder (reading a folder fails at once).
    common::UniqueFd file;
    // The path opens, but as something else: a named pipe, whose reading
    // would block, or a device, which may never end. It is never read.
    bool unreadable = false;

    // Whether the path exists and opens; otherwise it is like a missing file.
    bool opened() const { return file || unreadable; }
};

DaemonFile openDaemonFile(const std::string &path);

} // namespace brevanelib
