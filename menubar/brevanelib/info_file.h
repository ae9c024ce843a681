// The daemon's info files ("daemon.info"): lines of key, equals sign, value.
#pragma once

#include "install_paths.h"

#include <string>
#include <string_view>

namespace brevanelib {

struct Configuration {
    std::string Address;
    std::string Version;
    std::string Hostname;
    std::string LastUpdate;
    std::string AllowRemoteDiagnostics;
    std::string AllowSharingDiagnostics;
};

// Reads the info files at `paths` in order into one record: a key in a later
// line, or in the second file, replaces the earlier value. A file that cannot
// be read, or that is no regular file, is skipped without a word.
Configuration readConfigurationFromFile(const PathPair &paths);

// Sets the field whose key begins `line`, if any.
void applyConfigurationLine(Configuration &configuration, std::string_view line);

// Applies every line of the open file `fd` to `configuration`.
void readConfigurationLines(int fd, Configuration &configuration);

} // namespace brevanelib
