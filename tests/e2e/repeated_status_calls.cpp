// Calls trayIconStatus as often as asked, the way the tray's polls do, and
// after each call prints the number of threads of this process and the record.
//
//   repeated_status_calls COUNT
#include "brevanelib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace {

long threadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<long>(std::distance(begin(tasks), end(tasks)));
}

} // namespace

int main(int argc, char **argv) {
    const long count = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: repeated_status_calls COUNT\n");
        return 2;
    }
    std::printf("threads before: %ld\n", threadCount());
    for (long i = 0; i < count; ++i) {
        char *record = trayIconStatus();
        std::printf("threads after call %ld: %ld %s\n", i + 1, threadCount(), record);
        std::free(record);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
