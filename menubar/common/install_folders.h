// Where the daemon is installed.
#pragma once

#include <array>
#include <string_view>

namespace common {

// The daemon's install folders, always tried in this order; both end with a
// slash, so that a file name follows directly.
inline constexpr std::array<std::string_view, 2> kInstallFolders{
    "/Library/Application Support/Vornquist Agent/",
    "/Library/Application Support/Brevane/",
};

} // namespace common
