// Packs an open folder into a zip archive.
#pragma once

#include "result.h"

#include <string>
#include <vector>

namespace diagnostic_report {

// The deflate level of a run's archive. On a folder of logs it packs clearly
// faster than Info-ZIP's default at a few per cent more size; level 6 only
// draws even with it (bench/zip_bench.sh).
inline constexpr int kArchiveCompressionLevel = 5;

// Writes a new zip archive at `archivePath` (nothing may be there yet) that
// holds the folder open as `folderFd` under one top-level folder entry named
// `topLevelName`: sub-folders as folder entries, regular files deflated at
// `compressionLevel` (1 to 9), symbolic links as links (the link text as the
// data, unix link attributes), never followed. FIFOs, sockets and devices are
// left out, and so is whatever is owned by anyone but us, root or the
// folder's owner (a folder with everything in it): in a folder others can
// write to, that is what they planted. Files are opened relative to
// `folderFd`, one at a time, while the archive is written, and a file that
// has been swapped for someone else's by then fails the archive; `folderFd`
// must stay open until this returns. Gives the entry names (a folder's with
// a slash at the end) of what was left out because another user owns it; on
// failure nothing is left at the archive's path.
common::Result<std::vector<std::string>> packFolder(int folderFd, const std::string &topLevelName,
                                                    const std::string &archivePath,
                                                    int compressionLevel);

} // namespace diagnostic_report
