// Where the daemon keeps its files.
#pragma once

#include "install_folders.h"

#include <array>
#include <string>
#include <string_view>

namespace brevanelib {

// One path per install folder, in the order of common::kInstallFolders.
using PathPair = std::array<std::string, 2>;

// The file `fileName` in each install folder.
inline PathPair installFilePaths(std::string_view fileName) {
    return {std::string(common::kInstallFolders[0]) + std::string(fileName),
            std::string(common::kInstallFolders[1]) + std::string(fileName)};
}

} // namespace brevanelib
