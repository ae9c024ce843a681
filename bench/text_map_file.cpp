// Writes the reader's benchmark streams to files, and reads one file once
// with readTextMap, reporting the time and the process's peak resident set
// beside the file's size. One read per process, so the peak is that read's.
//
//   text_map_file write SHAPE PATH      (SHAPE: a name in kShapes below)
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

// A name accepted on the command line, paired with the function that builds that stream in memory.
struct Shape {
    std::string_view name;
    std::string (*make)();
};

// Looked up by exact name in write; the two repeated-key entries differ only in size, 10 and 100
// MiB.
const Shape kShapes[] = {
    {"registration", [] { return benchshapes::registration(); }},
    {"definitions", [] { return benchshapes::manyDefinitions(); }},
    {"entries", [] { return benchshapes::manyEntries(); }},
    {"colliding-keys", [] { return benchshapes::collidingKeys(); }},
    {"random-keys", [] { return benchshapes::randomKeys(); }},
    {"colliding-definitions", [] { return benchshapes::collidingDefinitions(); }},
    {"random-definitions", [] { return benchshapes::randomDefinitions(); }},
    {"repeated-key-10MiB", [] { return benchshapes::repeatedKey(10); }},
    {"repeated-key-100MiB", [] { return benchshapes::repeatedKey(100); }},
};

// Builds the whole stream in memory before writing. Returns 0 when the flush succeeds, 1 when
// opening or writing the file failed (the stream is then in a failed state), and 2 when no shape
// has that name.
int write(std::string_view name, const char *path) {
    for (const Shape &shape : kShapes) {
        if (shape.name == name) {
            const std::string stream = shape.make();
            std::ofstream out(path, std::ios::binary);
            out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
            return out.flush() ? 0 : 1;
        }
    }
    std::fprintf(stderr, "unknown shape: %.*s\n", static_cast<int>(name.size()), name.data());
    return 2;
}

int read(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // The size comes from fstat on the same descriptor the reader uses, so it is the size of the
    // file that was actually read.
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(path);
        return 1;
    }
    // Timing starts after open and fstat, so it covers only readTextMap over the descriptor.
    const auto start = std::chrono::steady_clock::now();
    brevanelib::FileDescriptorSource source(fd);
    brevanelib::TextMap map;
    const bool ok = brevanelib::readTextMap(source, map);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ::close(fd);

    rusage usage{};
    // ru_maxrss is the peak over the whole process, in KiB on Linux. That is why each process does
    // only one read.
    getrusage(RUSAGE_SELF, &usage);
    // The ratio compares that peak with the file size in KiB. For example, a 10 MiB file is 10240
    // KiB, and a peak of 20480 KiB prints 2.0x.
    const double sizeKiB = static_cast<double>(status.st_size) / 1024;
    const auto agentId = map.find("agentid");
    std::printf("%s: %.1f MiB, %s, %zu entries, agentid %s: %.1f ms, peak RSS %ld KiB (%.1fx "
                "the file), longest probe %zu\n",
                path, sizeKiB / 1024, ok ? "read" : "failed", map.size(),
                agentId == benchshapes::kAgentId ? "found" : "missing", took.count(),
                usage.ru_maxrss, static_cast<double>(usage.ru_maxrss) / sizeKiB,
                map.longestProbe());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // With no arguments the mode is empty, so neither branch matches. Any wrong argument count
    // also falls through to the usage text and exit code 2.
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4) {
        return write(argv[2], argv[3]);
    }
    if (mode == "read" && argc == 3) {
        return read(argv[2]);
    }
    std::fprintf(stderr, "usage: text_map_file write SHAPE PATH\n"
                         "       text_map_file read PATH\n");
    return 2;
}
