// Writes the reader's benchmark streams to files, and reads one file once
// with readTextMap, reporting the time and the process's peak resident set
// beside the file's size. One read per process, so the peak is that read's.
//
//   text_map_file write registration|definitions|entries PATH
//   text_map_file read PATH
#include "text_map_reader.h"
#include "text_map_shapes.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int write(std::string_view shape, const char *path) {
    std::string stream;
    if (shape == "registration") {
        stream = benchshapes::registration();
    } else if (shape == "definitions") {
        stream = benchshapes::manyDefinitions();
    } else if (shape == "entries") {
        stream = benchshapes::manyEntries();
    } else {
        std::fprintf(stderr, "unknown shape: %.*s\n", static_cast<int>(shape.size()), shape.data());
        return 2;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
    return out.flush() ? 0 : 1;
}

int read(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(path);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    brevanelib::FileDescriptorSource source(fd);
    brevanelib::TextMap map;
    const bool ok = brevanelib::readTextMap(source, map);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ::close(fd);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double sizeKiB = static_cast<double>(status.st_size) / 1024;
    const auto agentId = map.find("agentid");
    std::printf("%s: %.1f MiB, %s, %zu entries, agentid %s: %.1f ms, peak RSS %ld KiB (%.1fx "
                "the file)\n",
                path, sizeKiB / 1024, ok ? "read" : "failed", map.size(),
                agentId == benchshapes::kAgentId ? "found" : "missing", took.count(),
                usage.ru_maxrss, static_cast<double>(usage.ru_maxrss) / sizeKiB);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4) {
        return write(argv[2], argv[3]);
    }
    if (mode == "read" && argc == 3) {
        return read(argv[2]);
    }
    std::fprintf(stderr, "usage: text_map_file write registration|definitions|entries PATH\n"
                         "       text_map_file read PATH\n");
    return 2;
}
