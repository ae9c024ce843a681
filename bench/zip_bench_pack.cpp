// Packs one folder the way a diagnostic run packs the scratch folder, for
// bench/zip_bench.sh. Usage: zip_bench_pack FOLDER ARCHIVE [LEVEL]
#include "FolderArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER ARCHIVE [LEVEL]\n", argv[0]);
        return 2;
    }
    const int level = argc == 4 ? std::atoi(argv[3]) : diagnostic_report::kArchiveCompressionLevel;
    const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string name = std::filesystem::path(argv[1]).filename().string();
    const auto packed = diagnostic_report::packFolder(folder, name, argv[2], level);
    if (!packed) {
        std::fprintf(stderr, "%s\n", packed.failure().description.c_str());
        return 1;
    }
    ::close(folder);
    return 0;
}
