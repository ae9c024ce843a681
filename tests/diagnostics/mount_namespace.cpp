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

constexpr char kFlag[] = "QUILLMOOR_IN_MOUNT_NAMESPACE";

struct CommandResult {
    int status = -1;
    std::string output;
};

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

bool succeeded(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool insidePrivateMountNamespace() {
    return std::getenv(kFlag) != nullptr;
}

void rerunInPrivateMountNamespace() {
    const std::string unshare = "unshare --mount --propagation private ";
    const CommandResult probe = runCommand(unshare + "/bin/true 2>&1");
    if (!succeeded(probe.status)) {
        GTEST_SKIP() << "no private mount namespace here (needs root and unshare): "
                     << probe.output;
    }
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const CommandResult run =
        runCommand(std::string(kFlag) + "=1 " + unshare + "'" + self + "' --gtest_filter='" +
                   test->test_suite_name() + "." + test->name() + "' 2>&1");
    if (run.output.find("[  SKIPPED ]") != std::string::npos && succeeded(run.status)) {
        GTEST_SKIP() << "skipped inside the mount namespace:\n" << run.output;
    }
    EXPECT_TRUE(succeeded(run.status)) << run.output;
}

ScopedMount::ScopedMount(const char *source, const std::filesystem::path &target, const char *type,
                         unsigned long flags, const std::string &options)
    : target_(target) {
    if (::mount(source, target.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) ==
        0) {
        mounted_ = true;
    } else {
        error_ = std::strerror(errno);
    }
}

ScopedMount ScopedMount::tmpfs(const std::filesystem::path &folder, const std::string &size) {
    return ScopedMount("quillmoor-test", folder, "tmpfs", 0, "size=" + size + ",mode=0755");
}

ScopedMount ScopedMount::bind(const std::filesystem::path &from,
                              const std::filesystem::path &onto) {
    return ScopedMount(from.c_str(), onto, nullptr, MS_BIND, {});
}

ScopedMount::ScopedMount(ScopedMount &&other) noexcept
    : target_(std::move(other.target_)), mounted_(std::exchange(other.mounted_, false)),
      error_(std::move(other.error_)) {}

ScopedMount::~ScopedMount() {
    if (mounted_) {
        ::umount2(target_.c_str(), MNT_DETACH);
    }
}
