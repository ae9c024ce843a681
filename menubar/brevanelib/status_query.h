// The status query: one DNS TXT question to the local daemon, turned into the
// status record's JSON text.
#pragma once

#include "install_paths.h"

#include <string>

namespace brevanelib {

// Reads the info files at `infoPaths`, asks the daemon and gives the status
// record's compact JSON text. A record of texts and booleans always encodes.
std::string trayIconStatusInner(const PathPair &infoPaths);

// The same with the info files of the fixed install folders.
std::string trayIconStatusInner();

} // namespace brevanelib
