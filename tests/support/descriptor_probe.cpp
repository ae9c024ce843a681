// Writes the descriptors it was started with into FILE, one a line: the
// number, a space and what it refers to, in ascending order. The listing is
// taken before FILE is opened, and the directory it reads is left out.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: descriptor_probe FILE\n", stderr);
        return 2;
    }
    DIR *folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        std::perror("/proc/self/fd");
        return 1;
    }
    std::map<int, std::string> open;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const int fd = std::atoi(entry->d_name);
        if (fd == ::dirfd(folder)) {
            continue;
        }
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        open[fd] = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
    }
    ::closedir(folder);

    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    for (const auto &[fd, target] : open) {
        std::fprintf(out, "%d %s\n", fd, target.c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
