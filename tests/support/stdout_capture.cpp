/*
 * Sends file descriptor 1 into an unlinked temporary file from construction until finish().
 * finish() flushes, restores the saved descriptor, reads the file back into text_ and keeps it
 * there. The destructor calls finish(), so output is restored even if a test never asks for the
 * text.
 */
#include "stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

StdoutCapture::StdoutCapture() {
    // Output buffered before the capture is flushed now, so it goes to the real stdout and not
    // into the file.
    std::fflush(stdout);
    char name[] = "/tmp/quillmoor-stdout-XXXXXX";
    file_ = ::mkostemp(name, O_CLOEXEC);
    if (file_ < 0) {
        throw std::runtime_error("mkostemp");
    }
    ::unlink(name);
    saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    finish();
}

std::string StdoutCapture::finish() {
    // saved_ is set to -1 after the first run, so later calls just return the stored text.
    if (saved_ >= 0) {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
        ::lseek(file_, 0, SEEK_SET);
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(file_, buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(file_);
    }
    return text_;
}
