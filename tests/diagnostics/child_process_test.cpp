// Child processes of a run: the script and the console-user program.
#include "ChildProcess.h"
#include "DiagnosticReportGenerator.h"
#include "outcome.h"
#include "stdout_capture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace {

using diagnostic_report::ChildOutput;
using diagnostic_report::DiagnosticRunEnvironment;
using diagnostic_report::executeShellCommand;
using diagnostic_report::getUsername;
using diagnostic_report::runChild;
using testsupport::TempDir;
using testsupport::writeFile;

// waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at all; a
// running child would give 0 and an unreaped one its pid, so either fails the check.
void expectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

// Both streams share one pipe, so the captured text keeps the order in which the shell wrote the
// three lines.
TEST(ChildProcess, OnePipeCarriesStandardOutputAndError) {
    const auto output = runChild("/bin/sh", {"-c", "echo out; echo err >&2; echo out2"},
                                 ChildOutput::StandardOutputAndError, true);
    ASSERT_EQ(outcomeOf(output), "ok");
    EXPECT_EQ(*output, "out\nerr\nout2\n");
    expectNoChildLeft();
}

// With StandardOutputOnly, the line sent to standard error does not appear in the result.
TEST(ChildProcess, StandardErrorCanStayOurs) {
    const auto output = runChild("/bin/sh", {"-c", "echo out; echo err >&2"},
                                 ChildOutput::StandardOutputOnly, true);
    ASSERT_EQ(outcomeOf(output), "ok");
    EXPECT_EQ(*output, "out\n");
    expectNoChildLeft();
}

TEST(ChildProcess, ArgumentsReachTheProgramUnparsed) {
    TempDir dir;
    // If a shell parsed this argument, the command substitution would create the file "ran"; its
    // absence shows the string reached the program as one argument.
    const std::string tricky = "$(touch " + (dir / "ran").string() + "); 'quoted' *";
    const auto output = runChild("/bin/echo", {tricky, ""}, ChildOutput::StandardOutputOnly, true);
    ASSERT_EQ(outcomeOf(output), "ok");
    // echo joins its two arguments with a space, so the empty second one shows up as a trailing
    // space before the newline.
    EXPECT_EQ(*output, tricky + " \n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

// A bare name is not resolved through PATH, so starting it fails with ENOENT and the message
// begins with the name as given.
TEST(ChildProcess, ProgramIsNotLookedUpInTheSearchPath) {
    EXPECT_EQ(
        outcomeOf(runChild("sh", {"-c", "echo found"}, ChildOutput::StandardOutputOnly, true)),
        "sh: No such file or directory");
}

// StdoutCapture collects what is printed; a program that cannot start yields exactly one line
// naming it and the error.
TEST(ExecuteShellCommand, ProgramThatCannotStartIsOneLine) {
    StdoutCapture capture;
    executeShellCommand("/nonexistent/sh", {"script"});
    EXPECT_EQ(capture.finish(), "Unable to start /nonexistent/sh: No such file or directory\n");
}

// std::nullopt in expected means the output must be rejected; an empty QString means it was
// accepted but nothing remained after trimming.
struct ConsoleUserCase {
    const char *name;
    std::string printed;
    std::optional<QString> expected;
};

class ConsoleUser : public testing::TestWithParam<ConsoleUserCase> {};

// /bin/cat prints the file unchanged, so the bytes in printed are exactly what getUsername reads
// from its child.
TEST_P(ConsoleUser, DecodesStrictlyAndTrimsLineBreaks) {
    TempDir dir;
    writeFile(dir / "printed", GetParam().printed);
    EXPECT_EQ(getUsername("/bin/cat", {(dir / "printed").string()}), GetParam().expected);
    expectNoChildLeft();
}

// Line breaks are trimmed only at the ends, as InnerLineBreakKept and the spaces kept in
// AllNewlineKinds show; the last four cases must give std::nullopt, not a partly decoded name.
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
    // The expected name is what id -nu prints for the owner of /dev/console; getUsername with the
    // default environment's program and arguments must give the same after trimming.
    const auto expected = runChild("/usr/bin/id", {"-nu", std::to_string(console.st_uid)},
                                   ChildOutput::StandardOutputOnly, true);
    ASSERT_EQ(outcomeOf(expected), "ok");
    const DiagnosticRunEnvironment fixed;
    EXPECT_EQ(getUsername(fixed.consoleUserProgram, fixed.consoleUserArguments),
              QString::fromStdString(*expected).trimmed());
}

// What the application hands its children unless the spawn resets it:
// SIGPIPE ignored (as the application does), SIGHUP ignored (as under nohup),
// and SIGUSR1 blocked in the calling thread.
class ChangedSignalState : public testing::Test {
protected:
    // Each previous disposition and the previous thread mask are saved, so TearDown can put the
    // process back as it was.
    void SetUp() override {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &savedPipe_);
        ::sigaction(SIGHUP, &ignore, &savedHangup_);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &savedMask_);
    }
    void TearDown() override {
        ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        ::sigaction(SIGHUP, &savedHangup_, nullptr);
        ::sigaction(SIGPIPE, &savedPipe_, nullptr);
    }

private:
    struct sigaction savedPipe_ {};
    struct sigaction savedHangup_ {};
    sigset_t savedMask_;
};

// The signals a program can use, as bits of a /proc status mask. The C library
// keeps those from 32 up to SIGRTMIN for itself, and its spawn leaves them
// ignored whatever is asked.
unsigned long long usableSignalBits() {
    // Signal n is bit n - 1, as in /proc status masks: SIGPIPE, 13, is bit 12, value 0x1000. The
    // loop stops at 64 so the shift never passes bit 63.
    unsigned long long bits = 0;
    for (int signal = 1; signal <= SIGRTMAX && signal <= 64; ++signal) {
        if (signal < 32 || signal >= SIGRTMIN) {
            bits |= 1ULL << (signal - 1);
        }
    }
    return bits;
}

struct SignalProbe {
    const char *name;
    // Runs a child that prints the SigIgn and SigBlk lines of its own status.
    std::function<std::string(TempDir &)> run;
};

void PrintTo(const SignalProbe &probe, std::ostream *os) {
    *os << probe.name;
}

class ChildSignalState : public ChangedSignalState,
                         public testing::WithParamInterface<SignalProbe> {};

TEST_P(ChildSignalState, ChildStartsWithDefaultSignalsAndAnEmptyMask) {
    TempDir dir;
    std::istringstream lines(GetParam().run(dir));
    std::map<std::string, unsigned long long> masks;
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            // Each line reads like "SigIgn:" then hex digits; stoull in base 16 skips the
            // whitespace after the colon, and lines without a colon are ignored.
            masks[line.substr(0, colon)] = std::stoull(line.substr(colon + 1), nullptr, 16);
        }
    }
    // Exactly two keys mean both lines arrived; empty output, as from a rejected getUsername,
    // fails here.
    ASSERT_EQ(masks.size(), 2u) << "no SigIgn and SigBlk lines";
    // Only usable signals are checked, since the reserved ones stay ignored in every child.
    EXPECT_EQ(masks["SigIgn"] & usableSignalBits(), 0u) << std::hex << masks["SigIgn"];
    EXPECT_EQ(masks["SigBlk"], 0u) << std::hex << masks["SigBlk"];
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ChildSignalState,
    testing::Values(
        // The script hands its own process over to grep, which reads what the
        // shell was started with. A child of the shell reading /proc/$$ would
        // race it: the shell blocks every signal for a moment around each
        // child it starts.
        SignalProbe{"Script",
                    [](TempDir &dir) {
                        // The grep output goes to a log file, read back once executeShellCommand
                        // has returned.
                        const auto log = dir / "signals.log";
                        writeFile(dir / "script",
                                  "exec grep -E '^Sig(Ign|Blk)' /proc/self/status > '" +
                                      log.string() + "'\n");
                        executeShellCommand("/bin/sh", {(dir / "script").string()});
                        return testsupport::readFile(log);
                    }},
        SignalProbe{"ConsoleUserProgram",
                    [](TempDir &) {
                        // A rejected output becomes an empty string, which then fails the two-line
                        // check.
                        return getUsername("/bin/grep",
                                           {"-E", "^Sig(Ign|Blk)", "/proc/self/status"})
                            .value_or(QString())
                            .toStdString();
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChangedSignalState, EndlessWriterInTheScriptEndsAtAClosedPipe) {
    // With SIGPIPE ignored the writer only sees "I/O error" and goes on, and
    // the run would wait for it forever.
    TempDir dir;
    const auto log = dir / "first.log";
    writeFile(dir / "script", "while :; do echo x; done | head -1 > '" + log.string() +
                                  "'\necho end >> '" + log.string() + "'\n");
    executeShellCommand("/bin/sh", {(dir / "script").string()});
    // "x" from head and "end" after the loop together show the pipeline finished and the script
    // went on.
    EXPECT_EQ(testsupport::readFile(log), "x\nend\n");
}

} // namespace
