// A private folder under $TMPDIR (or /tmp), removed with its contents when the
// object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path` (creating parent folders), replacing any content.
void writeFile(const std::filesystem::path &path, std::string_view bytes);

// The whole content of `path`; throws when it cannot be read.
std::string readFile(const std::filesystem::path &path);

// A named pipe at `path` (creating parent folders), with no writer.
void makeNamedPipe(const std::filesystem::path &path);

// A Unix socket's file at `path` (creating parent folders); nothing listens.
void makeSocketFile(const std::filesystem::path &path);

} // namespace testsupport
