#include "info_file.h"

#include "daemon_file.h"
#include "line_reader.h"

#include <array>

namespace brevanelib {

namespace {

struct InfoKey {
    std::string_view key;
    std::string Configuration::*field;
};

// Tested in this order; no key is the beginning of another.
constexpr std::array<InfoKey, 6> kInfoKeys{{
    {"Address=", &Configuration::Address},
    {"Version=", &Configuration::Version},
    {"Hostname=", &Configuration::Hostname},
    {"LastUpdate=", &Configuration::LastUpdate},
    {"AllowRemoteDiagnostics=", &Configuration::AllowRemoteDiagnostics},
    {"AllowSharingDiagnostics=", &Configuration::AllowSharingDiagnostics},
}};

} // namespace

void applyConfigurationLine(Configuration &configuration, std::string_view line) {
    for (const auto &[key, field] : kInfoKeys) {
        if (line.starts_with(key)) {
            (configuration.*field).assign(line.substr(key.size()));
            return;
        }
    }
}

void readConfigurationLines(int fd, Configuration &configuration) {
    readLines(fd, [&configuration](std::string_view line) {
        applyConfigurationLine(configuration, line);
    });
}

Configuration readConfigurationFromFile(const PathPair &paths) {
    Configuration configuration;
    for (const auto &path : paths) {
        // What is no regular file or folder is never read, so the values
        // stay as they are.
        const DaemonFile opened = openDaemonFile(path);
        if (!opened.file) {
            continue;
        }
        readConfigurationLines(opened.file.get(), configuration);
    }
    return configuration;
}

} // namespace brevanelib
