// Where the daemon keeps its files.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brevanelib {

// The daemon's install folders, always tried in this order; both end with a slash.
inline constexpr std::array<std::string_view, 2> kInstallFolders{
    "/Library/Application Support/Vornquist Agent/",
    "/Library/Application Support/Brevane/",
};

// One path per install folder, in the order of kInstallFolders.
using PathPair = std::array<std::string, 2>;

// The file `fileName` in each install folder.
inline PathPair installFilePaths(std::string_view fileName) {
    return {std::string(kInstallFolders[0]) + std::string(fileName),
            std::string(kInstallFolders[1]) + std::string(fileName)};
}

} // namespace brevanelib
