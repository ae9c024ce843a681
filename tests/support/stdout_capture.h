// Catches what is written to standard output (file descriptor 1) while alive.
#pragma once

#include <string>

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Ends the capture (once) and returns everything written.
    std::string finish();

private:
    int saved_ = -1;
    int file_ = -1;
    std::string text_;
};
