// Open descriptors as the tests compare them: number → what it refers to.
#pragma once

#include "temp_dir.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace testsupport {

using DescriptorMap = std::map<int, std::string>;

// What /proc/self/fd/N of this process refers to; empty when N is not open.
inline std::string descriptorTarget(int fd) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

// The descriptors this process has open now.
inline DescriptorMap openDescriptors() {
    DescriptorMap open;
    DIR *folder = ::opendir("/proc/self/fd");
    while (const dirent *entry = folder != nullptr ? ::readdir(folder) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(folder)) {
            open[fd] = descriptorTarget(fd);
        }
    }
    if (folder != nullptr) {
        ::closedir(folder);
    }
    return open;
}

// The listing that descriptor_probe (tests/support) wrote to `file`.
inline DescriptorMap readDescriptorListing(const std::filesystem::path &file) {
    DescriptorMap open;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        open[std::stoi(line.substr(0, space))] = line.substr(space + 1);
    }
    return open;
}

inline std::string describe(const DescriptorMap &descriptors) {
    std::string text;
    for (const auto &[fd, target] : descriptors) {
        text += std::to_string(fd) + " -> " + target + "\n";
    }
    return text;
}

} // namespace testsupport
