// Child processes of a run: the script and the console-user program.
#include "ChildProcess.h"
#include "DiagnosticReportGenerator.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

void expectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, OnePipeCarriesStandardOutputAndError) {
    const ChildRun run = runChild("/bin/sh", {"-c", "echo out; echo err >&2; echo out2"},
                                  ChildOutput::StandardOutputAndError, true);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.output, "out\nerr\nout2\n");
    expectNoChildLeft();
}

TEST(ChildProcess, StandardErrorCanStayOurs) {
    const ChildRun run = runChild("/bin/sh", {"-c", "echo out; echo err >&2"},
                                  ChildOutput::StandardOutputOnly, true);
    EXPECT_EQ(run.output, "out\n");
    expectNoChildLeft();
}

TEST(ChildProcess, ArgumentsReachTheProgramUnparsed) {
    TempDir dir;
    const std::string tricky = "$(touch " + (dir / "ran").string() + "); 'quoted' *";
    const ChildRun run = runChild("/bin/echo", {tricky, ""}, ChildOutput::StandardOutputOnly, true);
    EXPECT_EQ(run.output, tricky + " \n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(ChildProcess, ProgramIsNotLookedUpInTheSearchPath) {
    const ChildRun run =
        runChild("sh", {"-c", "echo found"}, ChildOutput::StandardOutputOnly, true);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.startError, ENOENT);
}

TEST(ExecuteShellCommand, ProgramThatCannotStartIsOneLine) {
    StdoutCapture capture;
    executeShellCommand("/nonexistent/sh", {"script"});
    EXPECT_EQ(capture.finish(), "Unable to start /nonexistent/sh: No such file or directory\n");
}

struct ConsoleUserCase {
    const char *name;
    std::string printed;
    std::optional<QString> expected;
};

class ConsoleUser : public testing::TestWithParam<ConsoleUserCase> {};

TEST_P(ConsoleUser, DecodesStrictlyAndTrimsLineBreaks) {
    TempDir dir;
    writeFile(dir / "printed", GetParam().printed);
    EXPECT_EQ(getUsername("/bin/cat", {(dir / "printed").string()}), GetParam().expected);
    expectNoChildLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ConsoleUser,
    testing::Values(ConsoleUserCase{"Plain", "alice\n", QStringLiteral("alice")},
                    ConsoleUserCase{"Empty", "", QString()},
                    ConsoleUserCase{"OnlyLineBreaks", "\r\n\n", QString()},
                    ConsoleUserCase{"AllNewlineKinds",
                                    "\n\v\f\r\xc2\x85\xe2\x80\xa8 bob \xe2\x80\xa9\n",
                                    QStringLiteral(" bob ")},
                    ConsoleUserCase{"InnerLineBreakKept", "a\nb\n", QStringLiteral("a\nb")},
                    ConsoleUserCase{"NonAscii", "j\xc3\xb6rg\n", QString::fromUtf8("j\xc3\xb6rg")},
                    ConsoleUserCase{"InvalidByte", "ad\xffmin\n", std::nullopt},
                    ConsoleUserCase{"EncodedSurrogate", "\xed\xa0\x80\n", std::nullopt},
                    ConsoleUserCase{"Overlong", "\xc0\xaf\n", std::nullopt},
                    ConsoleUserCase{"CutSequence", "bob\xe2\x80", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConsoleUserProgram, GnuStatNamesTheConsoleOwner) {
    struct stat console {};
    if (::stat("/dev/console", &console) != 0) {
        GTEST_SKIP() << "no /dev/console here";
    }
    const ChildRun expected = runChild("/usr/bin/id", {"-nu", std::to_string(console.st_uid)},
                                       ChildOutput::StandardOutputOnly, true);
    const DiagnosticRunEnvironment fixed;
    EXPECT_EQ(getUsername(fixed.consoleUserProgram, fixed.consoleUserArguments),
              QString::fromStdString(expected.output).trimmed());
}

} // namespace
