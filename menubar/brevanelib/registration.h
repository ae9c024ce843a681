// The client identifier from the daemon's registration files.
#pragma once

#include "install_paths.h"

#include <string>

namespace brevanelib {

// The "agentid" entry of the last registration file at `registrationPaths`
// that exists and opens; empty when that file has none, also when it is a
// folder, a named pipe or a device, which are never read.
std::string clientIdInner(const PathPair &registrationPaths);

// The same with the registration files of the fixed install folders.
std::string clientIdInner();

} // namespace brevanelib
