/*
 * mountTmpfs and mountBind each call ranInPrivateMountNamespace first. In the parent process it
 * runs the current test again as a child under unshare with kFlag set, and turns the child's
 * result into this test's pass, failure or skip. The helper then returns none, so the caller ends.
 * Inside the child the flag is set, so the helper builds a ScopedMount, which mounts in its
 * constructor and detaches the mount in its destructor. A failed mount leaves mounted_ false and
 * error_ holding the strerror text, which the helpers report as a skip.
 */
#include "mount_namespace.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Only whether this variable is present matters; its value is never read.
constexpr char kFlag[] = "QUILLMOOR_IN_MOUNT_NAMESPACE";

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and collects its standard output; stderr is included only
// when the command redirects it. status stays -1 if popen fails.
CommandResult runCommand(const std::string &command) {
    CommandResult result;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    result.status = ::pclose(pipe);
    return result;
}

// pclose gives -1 on failure or a wait status; only a normal exit with code 0 counts as success.
bool succeeded(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// GTEST_SKIP returns from where it stands, which must be a function of no
// result.
void skip(const std::string &why) {
    GTEST_SKIP() << why;
}

// Runs the current test again through `unshare --mount --propagation private`
// and reports its outcome as this test's. False inside the child, which goes
// on with the test.
bool ranInPrivateMountNamespace() {
    if (std::getenv(kFlag) != nullptr) {
        return false;
    }
    // The trailing space lets the command to run be appended directly.
    const std::string unshare = "unshare --mount --propagation private ";
    // Trying /bin/true first shows whether a namespace can be made at all, before the test is run
    // again.
    const CommandResult probe = runCommand(unshare + "/bin/true 2>&1");
    if (!succeeded(probe.status)) {
        skip("no private mount namespace here (needs root and unshare): " + probe.output);
        // Returns true even though the test is skipped, so the caller stops without a mount.
        return true;
    }
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    // The child runs this same test binary, found through /proc.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter selects only this one test. 2>&1 puts everything the child prints into the output
    // used in the messages below.
    const CommandResult run =
        runCommand(std::string(kFlag) + "=1 " + unshare + "'" + self + "' --gtest_filter='" +
                   test->test_suite_name() + "." + test->name() + "' 2>&1");
    // A skipped child still exits with 0 but prints "[  SKIPPED ]". Checking both turns that case
    // into a skip here rather than a pass.
    if (run.output.find("[  SKIPPED ]") != std::string::npos && succeeded(run.status)) {
        skip("skipped inside the mount namespace:\n" + run.output);
        return true;
    }
    // Any other outcome passes only if the child exited with 0; otherwise the failure carries the
    // child's output.
    EXPECT_TRUE(succeeded(run.status)) << run.output;
    return true;
}

} // namespace

ScopedMount::ScopedMount(const char *source, const std::filesystem::path &target, const char *type,
                         unsigned long flags, const std::string &options)
    : target_(target) {
    // An empty options string passes null data to mount rather than an empty string.
    if (::mount(source, target.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) ==
        0) {
        mounted_ = true;
    } else {
        error_ = std::strerror(errno);
    }
}

// exchange clears other.mounted_, so only the new object's destructor unmounts.
ScopedMount::ScopedMount(ScopedMount &&other) noexcept
    : target_(std::move(other.target_)), mounted_(std::exchange(other.mounted_, false)),
      error_(std::move(other.error_)) {}

ScopedMount::~ScopedMount() {
    // MNT_DETACH lets the unmount succeed even if something under target_ is still in use.
    if (mounted_) {
        ::umount2(target_.c_str(), MNT_DETACH);
    }
}

std::optional<ScopedMount> mountTmpfs(const std::filesystem::path &folder,
                                      const std::string &size) {
    if (ranInPrivateMountNamespace()) {
        return std::nullopt;
    }
    ScopedMount mount("quillmoor-test", folder, "tmpfs", 0, "size=" + size + ",mode=0755");
    if (!mount.mounted_) {
        skip("cannot mount a tmpfs on " + folder.string() + ": " + mount.error_);
        return std::nullopt;
    }
    return mount;
}

std::optional<ScopedMount> mountBind(const std::filesystem::path &from,
                                     const std::filesystem::path &onto) {
    if (ranInPrivateMountNamespace()) {
        return std::nullopt;
    }
    // With MS_BIND the null type is not used, and the empty options give null data.
    ScopedMount mount(from.c_str(), onto, nullptr, MS_BIND, {});
    if (!mount.mounted_) {
        skip("cannot bind " + from.string() + " onto " + onto.string() + ": " + mount.error_);
        return std::nullopt;
    }
    return mount;
}
