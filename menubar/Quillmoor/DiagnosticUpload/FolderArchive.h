// Packs an open folder into a zip archive.
#pragma once

#include <optional>
#include <string>

// The deflate level of a run's archive. On a folder of logs it packs clearly
// faster than Info-ZIP's default at a few per cent more size; level 6 only
// draws even with it (bench/zip_bench.sh).
inline constexpr int kArchiveCompressionLevel = 5;

// Writes a new zip archive at `archivePath` (nothing may be there yet) that
// holds the folder open as `folderFd` under one top-level folder entry named
// `topLevelName`: sub-folders as folder entries, regular files deflated at
// `compressionLevel` (1 to 9), symbolic links as links (the link text as the
// data, unix link attributes), never followed. FIFOs, sockets and devices are
// left out. Files are opened relative to `folderFd`, one at a time, while the
// archive is written; `folderFd` must stay open until this returns. Returns
// the failure's description, and then leaves nothing at `archivePath`.
std::optional<std::string> packFolder(int folderFd, const std::string &topLevelName,
                                      const std::string &archivePath, int compressionLevel);
