// Tests that need a mount of their own (a small file system, another /etc)
// run again in a child process inside a private mount namespace, which takes
// the mount with it when it ends. Such a test asks for its mount first and
// ends at once when it gets none:
//
//     const auto mount = mountTmpfs(dir / "small", "64k");
//     if (!mount) {
//         return;
//     }
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A mount that lasts while the object lives.
class ScopedMount {
public:
    ~ScopedMount();
    ScopedMount(ScopedMount &&other) noexcept;
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;
    ScopedMount &operator=(ScopedMount &&) = delete;

private:
    friend std::optional<ScopedMount> mountTmpfs(const std::filesystem::path &folder,
                                                 const std::string &size);
    friend std::optional<ScopedMount> mountBind(const std::filesystem::path &from,
                                                const std::filesystem::path &onto);

    ScopedMount(const char *source, const std::filesystem::path &target, const char *type,
                unsigned long flags, const std::string &options);

    std::filesystem::path target_;
    bool mounted_ = false;
    std::string error_;
};

// A tmpfs of `size` (a mount option value such as "64k") on `folder`.
// Outside the namespace this runs the current test again inside one, reports
// the child's outcome as the test's (a failure with its output, or a skip
// when no namespace can be made or the child skipped) and gives none. Inside,
// it gives the mount, or none with the test skipped when it cannot be made.
std::optional<ScopedMount> mountTmpfs(const std::filesystem::path &folder, const std::string &size);

// The same for `from` seen at `onto` as well.
std::optional<ScopedMount> mountBind(const std::filesystem::path &from,
                                     const std::filesystem::path &onto);
