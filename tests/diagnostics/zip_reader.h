// Reads a zip archive back whole, for checking entry by entry.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct ZipEntry {
    std::string data;
    std::uint8_t system = 0;      // the "made by" system of the external attributes
    std::uint32_t attributes = 0; // external attributes
    unsigned mode() const { return attributes >> 16; }
};

// Every entry of the archive at `path` by name; throws when it cannot be read.
std::map<std::string, ZipEntry> readZip(const std::string &path);
