// Tests that need a file system of their own run again in a child process
// inside a private mount namespace, where they may mount a tmpfs.
#pragma once

#include <filesystem>
#include <string>

// True inside the child process started by rerunInPrivateMountNamespace().
bool insidePrivateMountNamespace();

// Runs the current test again through `unshare --mount --propagation private`
// and reports its outcome as this test's: a failure with the child's output,
// or a skip when the namespace cannot be made or the child skipped.
void rerunInPrivateMountNamespace();

// A mount that lasts while the object lives. Make them only inside the
// namespace, and check mounted().
class ScopedMount {
public:
    // A tmpfs of `size` (a mount option value such as "64k") on `folder`.
    static ScopedMount tmpfs(const std::filesystem::path &folder, const std::string &size);
    // `from` seen at `onto` as well.
    static ScopedMount bind(const std::filesystem::path &from, const std::filesystem::path &onto);

    ~ScopedMount();
    ScopedMount(ScopedMount &&other) noexcept;
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;
    ScopedMount &operator=(ScopedMount &&) = delete;

    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }

private:
    ScopedMount(const char *source, const std::filesystem::path &target, const char *type,
                unsigned long flags, const std::string &options);

    std::filesystem::path target_;
    bool mounted_ = false;
    std::string error_;
};
