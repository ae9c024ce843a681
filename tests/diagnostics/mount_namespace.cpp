#include "mount_namespace.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

TmpfsMount::TmpfsMount(const std::filesystem::path &folder, const std::string &size)
    : folder_(folder) {
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("quillmoor-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        error_ = std::strerror(errno);
    }
}

TmpfsMount::~TmpfsMount() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}
