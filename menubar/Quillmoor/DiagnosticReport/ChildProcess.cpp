#include "ChildProcess.h"

#include "ErrorText.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace diagnostic_report {

namespace {

class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    // dup2 in the child clears close-on-exec on the copy only.
    int redirect(int from, int to) {
        return ok_ ? ::posix_spawn_file_actions_adddup2(&actions_, from, to) : ENOMEM;
    }
    // Closes every descriptor from `lowest` up in the child, after the
    // redirections: the child gets nothing of ours that it was not given,
    // whether or not it was opened close-on-exec.
    int closeFrom(int lowest) {
        return ok_ ? ::posix_spawn_file_actions_addclosefrom_np(&actions_, lowest) : ENOMEM;
    }
    const posix_spawn_file_actions_t *get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// Every signal back to its default and nothing blocked: the application
// ignores SIGPIPE, and an ignored signal would otherwise pass through exec to
// the child and everything it starts (a writer into a closed pipe would then
// never end).
class DefaultSignalsAttributes {
public:
    DefaultSignalsAttributes() {
        error_ = ::posix_spawnattr_init(&attributes_);
        if (error_ != 0) {
            return;
        }
        initialised_ = true;
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        error_ = ::posix_spawnattr_setsigdefault(&attributes_, &all);
        if (error_ == 0) {
            error_ = ::posix_spawnattr_setsigmask(&attributes_, &none);
        }
        if (error_ == 0) {
            error_ = ::posix_spawnattr_setflags(&attributes_,
                                                POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        }
    }
    ~DefaultSignalsAttributes() {
        if (initialised_) {
            ::posix_spawnattr_destroy(&attributes_);
        }
    }
    DefaultSignalsAttributes(const DefaultSignalsAttributes &) = delete;
    DefaultSignalsAttributes &operator=(const DefaultSignalsAttributes &) = delete;

    int error() const { return error_; }
    const posix_spawnattr_t *get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    bool initialised_ = false;
    int error_ = 0;
};

void readToEnd(int fd, bool keep, std::string &out) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            if (keep) {
                out.append(buffer.data(), static_cast<std::size_t>(got));
            }
        } else if (got == 0 || errno != EINTR) {
            return;
        }
    }
}

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

common::Result<std::string> runChild(const std::string &program,
                                     const std::vector<std::string> &arguments, ChildOutput route,
                                     bool keepOutput) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return systemFailure(program, errno);
    }
    common::UniqueFd readEnd(ends[0]);
    common::UniqueFd writeEnd(ends[1]);

    SpawnActions actions;
    int error = actions.redirect(writeEnd.get(), STDOUT_FILENO);
    if (error == 0 && route == ChildOutput::StandardOutputAndError) {
        error = actions.redirect(writeEnd.get(), STDERR_FILENO);
    }
    if (error == 0) {
        error = actions.closeFrom(STDERR_FILENO + 1);
    }
    const DefaultSignalsAttributes attributes;
    if (error == 0) {
        error = attributes.error();
    }
    if (error != 0) {
        return systemFailure(program, error);
    }

    std::vector<char *> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    error =
        ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (error != 0) {
        return systemFailure(program, error);
    }
    // Our copy of the writing end must go, or the read below never sees the end.
    writeEnd.reset();
    std::string output;
    readToEnd(readEnd.get(), keepOutput, output);
    reap(pid);
    return output;
}

} // namespace diagnostic_report
