// Log lines on standard output: a long body written in pieces, and lines of
// several threads that never land inside one another.
#include "StandardOutput.h"
#include "Utf8Text.h"
#include "stdout_capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr std::size_t piece = std::size_t{64} * 1024;

TEST(StandardOutput, ALongBodyIsRepairedAcrossThePiecesItIsWrittenIn) {
    // Sequences cut by the piece boundaries, whole and broken, and a sequence
    // cut by the end of the body.
    std::string body(piece - 1, 'a');
    body += "\xe2\x82\xac";
    body.resize(2 * piece - 2, 'b');
    body += "\xf0\x9f\x98\x80";
    body.resize(3 * piece - 1, 'c');
    body += "\xe2"
            "A\xff\n";
    body += "tail \xf0\x9f";

    StdoutCapture capture;
    text::printRepairedLine(body);
    text::printRepairedLine("");
    EXPECT_EQ(capture.finish(), text::repairUtf8(body) + "\n\n");
}

TEST(StandardOutput, NoLineLandsInsideALongBody) {
    const std::string body(16 * piece, 'b');
    constexpr int lines = 200;
    StdoutCapture capture;
    std::thread other([] {
        for (int i = 0; i < lines; ++i) {
            text::printLine("line");
        }
    });
    for (int i = 0; i < 4; ++i) {
        text::printRepairedLine(body);
    }
    other.join();
    const std::string output = capture.finish();

    std::size_t bodies = 0;
    for (std::size_t at = output.find('b'); at != std::string::npos;
         at = output.find('b', at + body.size())) {
        EXPECT_EQ(output.compare(at, body.size() + 1, body + "\n"), 0) << "body at " << at;
        ++bodies;
    }
    EXPECT_EQ(bodies, 4u);
    EXPECT_EQ(output.size(), 4 * (body.size() + 1) + lines * std::string("line\n").size());
}

} // namespace
