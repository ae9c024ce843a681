// The status query: one DNS TXT question to the local daemon, turned into the
// status record's JSON text.
#pragma once

#include "install_paths.h"

#include <string>

namespace brevanelib {

struct EncodedRecord {
    std::string json;         // compact JSON text of the status record
    std::string encoderError; // empty: encoding succeeded (it always does for this record)
};

// Reads the info files at `infoPaths`, asks the daemon and encodes the record.
EncodedRecord trayIconStatusInner(const PathPair &infoPaths);

// The same with the info files of the fixed install folders.
EncodedRecord trayIconStatusInner();

} // namespace brevanelib
