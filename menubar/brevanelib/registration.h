// The client identifier from the daemon's registration files.
#pragma once

#include "install_paths.h"

#include <string>

namespace brevanelib {

// The "agentid" entry of the last registration file at `registrationPaths`
// that exists, is a regular file (or a folder) and opens; empty when that
// file has none.
std::string clientIdInner(const PathPair &registrationPaths);

// The same with the registration files of the fixed install folders.
std::string clientIdInner();

} // namespace brevanelib
