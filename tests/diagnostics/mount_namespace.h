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

// A tmpfs of `size` (a mount option value such as "64k") mounted on `folder`
// while alive. Call only inside the namespace; check mounted().
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path &folder, const std::string &size);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string error_;
};
