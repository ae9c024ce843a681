// The scratch folder that the diagnostic script fills. It lives in a folder
// that every local user can write to, so nothing here trusts the path: the
// folder is opened once, checked, and everything inside is reached relative to
// that descriptor without following symbolic links.
#pragma once

#include "result.h"
#include "unique_fd.h"

#include <string>
#include <string_view>

namespace diagnostic_report {

class ScratchFolder {
public:
    enum class State {
        Usable,  // a real folder owned by us or by root, open as fd()
        Missing, // nothing at the path
        Unsafe,  // something we must not use; problem() says why
    };

    // Looks at `path` once and opens it when it passes the checks.
    static ScratchFolder open(const std::string &path);

    State state() const { return state_; }
    const std::string &path() const { return path_; }
    int fd() const { return fd_.get(); }

    // The whole line that explains why an Unsafe folder is not used.
    std::string problem() const;

    // Writes `bytes` as the file `name` in the folder, replacing its content;
    // a symbolic link or anything but a regular file there is refused. A
    // failure is described as "path: reason".
    common::Result<void> writeFile(std::string_view name, std::string_view bytes) const;

    // Removes the folder with everything in it; links are removed, never
    // followed. Goes on after a failure and gives the first one.
    common::Result<void> removeAll() const;

private:
    ScratchFolder(State state, std::string path, common::UniqueFd fd, std::string reason, int error)
        : state_(state), path_(std::move(path)), fd_(std::move(fd)), reason_(std::move(reason)),
          error_(error) {}

    // Why a folder that is not Usable cannot serve `where`.
    common::Failure unusable(const std::string &where) const;

    State state_;
    std::string path_;
    common::UniqueFd fd_;
    std::string reason_; // Unsafe: what is wrong with the folder
    int error_;          // Missing: the errno value of the lookup
};

} // namespace diagnostic_report
