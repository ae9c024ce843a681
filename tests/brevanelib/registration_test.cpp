/*
 * Tests clientIdInner, which reads a registration file at each of two paths and returns the
 * agentid entry of the text map it holds. What the second path yields overrides the first. The
 * record_stream helpers build the file bytes, and a parameterised table places a file, link,
 * folder, pipe, socket or device link at each path with the expected identifier. Further tests
 * drop root privileges to make a file unopenable, show that a named pipe is never read, and check
 * that changes show on the next call and that no descriptor is left open.
 */
#include "registration.h"

#include "record_stream.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testsupport::stream;
namespace fs = std::filesystem;

// Encodes the entries as the text-map record stream that clientIdInner parses.
std::string registration(const Entries &entries) {
    return textMapStream(entries);
}

const std::string kAbc = registration({{"agentid", "abc"}});
const std::string kXyz = registration({{"agentid", "xyz"}});

// What stands at one registration path.
struct Entry {
    // A Link writes its bytes to a sibling ".target" file and points at it. A DanglingLink points
    // at a ".gone" name that is never created. A LinkTo points at the path held in bytes.
    enum Kind {
        Missing,
        File,
        Link,
        DanglingLink,
        Folder,
        NamedPipe,
        Socket,
        LinkTo
    } kind = Missing;
    std::string bytes; // a File's or Link's content; the target of LinkTo
};

Entry file(std::string bytes) {
    return {Entry::File, std::move(bytes)};
}

Entry entry(Entry::Kind kind, std::string bytes = {}) {
    return {kind, std::move(bytes)};
}

class Registration : public testing::Test {
protected:
    // Both paths are rebuilt on each call under the fixture's temporary folder. Index 0 is the
    // first path and index 1 is the second, which overrides it.
    brevanelib::PathPair paths() const {
        return {(dir_ / "Vornquist Agent" / "daemon.reg").string(),
                (dir_ / "Brevane" / "daemon.reg").string()};
    }

    // Missing leaves nothing at the path. The link kinds create the parent folder themselves,
    // because create_symlink does not.
    void place(const std::string &path, const Entry &entry) {
        switch (entry.kind) {
        case Entry::Missing:
            break;
        case Entry::File:
            testsupport::writeFile(path, entry.bytes);
            break;
        case Entry::Link:
            testsupport::writeFile(path + ".target", entry.bytes);
            fs::create_symlink(path + ".target", path);
            break;
        case Entry::DanglingLink:
            fs::create_directories(fs::path(path).parent_path());
            fs::create_symlink(path + ".gone", path);
            break;
        case Entry::Folder:
            fs::create_directories(path);
            break;
        case Entry::NamedPipe:
            testsupport::makeNamedPipe(path);
            break;
        case Entry::Socket:
            testsupport::makeSocketFile(path);
            break;
        case Entry::LinkTo:
            fs::create_directories(fs::path(path).parent_path());
            fs::create_symlink(entry.bytes, path);
            break;
        }
    }

    void place(const Entry &first, const Entry &second) {
        place(paths()[0], first);
        place(paths()[1], second);
    }

    testsupport::TempDir dir_;
};

struct Case {
    const char *name;
    Entry first;
    Entry second;
    std::string expected;
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class RegistrationCase : public Registration, public testing::WithParamInterface<Case> {};

TEST_P(RegistrationCase, ClientIdInner) {
    place(GetParam().first, GetParam().second);
    // The second path decides whenever something there opens, even when it yields no identifier,
    // as with an empty file, a folder, a pipe or a device. Only a missing path, a dangling link or
    // an entry that does not open leaves the first identifier.
    EXPECT_EQ(brevanelib::clientIdInner(paths()), GetParam().expected);
}

// Holds a NUL and two bytes that are not valid UTF-8. The explicit length of 5 keeps the bytes
// after the NUL.
const std::string kNulAndNonUtf8("a\0b\xff\xfe", 5);

// An array of entries made by functions, not braces inside testing::Values:
// with those, GCC's optimiser warns, wrongly, of uninitialised strings in
// the temporaries they make.
const Case kCases[] = {
    Case{"Neither", Entry(), Entry(), ""},
    Case{"OnlyFirst", file(kAbc), Entry(), "abc"},
    Case{"OnlySecond", Entry(), file(kXyz), "xyz"},
    Case{"SecondWins", file(kAbc), file(kXyz), "xyz"},
    Case{"SecondWithoutAgentid", file(kAbc), file(registration({{"other", "v"}})), ""},
    Case{"SecondWithEmptyAgentid", file(kAbc), file(registration({{"agentid", ""}})), ""},
    Case{"SecondEmpty", file(kAbc), file(""), ""},
    Case{"SecondNotARecordStream", file(kAbc), file("agentid=xyz\n"), ""},
    Case{"SecondNotATextMap", file(kAbc),
         file(message(mapDefinitionBody(65, 6, 8)) +
              message(mapValueBody(65, {{"agentid", "xyz"}}))),
         ""},
    Case{"SecondDanglingLinkCountsAsMissing", file(kAbc), entry(Entry::DanglingLink), "abc"},
    Case{"SecondThroughLink", file(kAbc), entry(Entry::Link, kXyz), "xyz"},
    Case{"SecondIsAFolder", file(kAbc), entry(Entry::Folder), ""},
    Case{"FirstIsAFolder", entry(Entry::Folder), file(kXyz), "xyz"},
    // Anything else that opens decides like a folder, unread: a named
    // pipe would block, a device may never end.
    Case{"SecondIsANamedPipe", file(kAbc), entry(Entry::NamedPipe), ""},
    Case{"FirstIsANamedPipe", entry(Entry::NamedPipe), file(kXyz), "xyz"},
    Case{"SecondLinksToAnEndlessDevice", file(kAbc), entry(Entry::LinkTo, "/dev/urandom"), ""},
    Case{"SecondLinksToTheZeroDevice", file(kAbc), entry(Entry::LinkTo, "/dev/zero"), ""},
    Case{"SecondLinksToTheNullDevice", file(kAbc), entry(Entry::LinkTo, "/dev/null"), ""},
    // A socket does not open for reading: like any file that does not
    // open, it leaves the earlier identifier.
    Case{"SecondIsASocket", file(kAbc), entry(Entry::Socket), "abc"},
    Case{"WorkedExample", Entry(),
         file(hex("0E FF 81 04 01 02 FF 82 00 01 0C 01 0C 00 00 10 FF 82 00 01 07 61 67 65 6E "
                  "74 69 64 03 61 62 63")),
         "abc"},
    Case{"AgentidCompleteBeforeAFailure", Entry(),
         file(message(mapDefinitionBody(65)) +
              message(s(65) + u(0) + u(2) + entryBytes({{"agentid", "abc"}}))),
         "abc"},
    Case{"CutInsideTheValue", file(kXyz), file(kAbc.substr(0, kAbc.size() - 1)), ""},
    Case{"KeyInOtherCase", Entry(), file(registration({{"AgentID", "abc"}})), ""},
    Case{"KeyWithMore", Entry(), file(registration({{"agentid ", "a"}, {"agentids", "b"}})), ""},
    Case{"BytesKeptUnchanged", Entry(), file(registration({{"agentid", kNulAndNonUtf8}})),
         kNulAndNonUtf8},
};

// Each instance is named after its case, so case names must be unique and made only of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Files, RegistrationCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// Runs clientIdInner in a child process that cannot bypass file permissions:
// as root it first becomes "nobody". Returns what the child found.
std::string clientIdWithoutPrivileges(const brevanelib::PathPair &paths) {
    // The child writes the identifier into the pipe, and the parent reads until end of file. End
    // of file arrives only when every write end is closed, so each side closes the end it does not
    // use.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const gid_t nobody = 65534;
        // As root, the child drops its supplementary groups, then its group, then its user.
        // Changing the user first would remove the right to change groups. Exit code 3 marks a
        // failed step.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(3);
        }
        const std::string id = brevanelib::clientIdInner(paths);
        // A short write exits with code 4, so the parent's status check fails instead of accepting
        // a partial identifier.
        const bool written =
            ::write(pipeFds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string id;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        id.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Reaping the child also confirms it exited normally with 0, not with 3 or 4 or by a signal.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return id;
}

TEST_F(Registration, SecondThatDoesNotOpenLeavesTheFirstIdentifier) {
    place(file(kAbc), file(kXyz));
    // The child runs as "nobody" and must reach both files.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ASSERT_EQ(clientIdWithoutPrivileges(paths()), "xyz");

    // With all permissions removed, the second file no longer opens for the unprivileged child, so
    // the first identifier stands. Root would bypass this, which is why the child drops its
    // privileges.
    fs::permissions(paths()[1], fs::perms::none);
    EXPECT_EQ(clientIdWithoutPrivileges(paths()), "abc");
}

// A named pipe with a writer and a whole registration in it decides the
// result without being read: its bytes stay in the pipe.
TEST_F(Registration, NamedPipeWithDataIsNotRead) {
    place(file(kAbc), {Entry::NamedPipe, ""});
    // Opening the pipe read-write with O_NONBLOCK gives it a writer without blocking, and the same
    // descriptor later reads back what was left.
    const int writer = ::open(paths()[1].c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, kXyz.data(), kXyz.size()), static_cast<ssize_t>(kXyz.size()));
    EXPECT_EQ(brevanelib::clientIdInner(paths()), "");
    std::string left(kXyz.size() + 1, '\0');
    // Asking for one byte more than was written shows that exactly the whole registration is still
    // in the pipe.
    EXPECT_EQ(::read(writer, left.data(), left.size()), static_cast<ssize_t>(kXyz.size()));
    ::close(writer);
}

TEST_F(Registration, ChangedFileShowsInTheNextCall) {
    place(file(kAbc), {});
    EXPECT_EQ(brevanelib::clientIdInner(paths()), "abc");
    testsupport::writeFile(paths()[0], kXyz);
    EXPECT_EQ(brevanelib::clientIdInner(paths()), "xyz");
}

std::size_t openDescriptorCount() {
    // Counts this process's open descriptors by listing /proc/self/fd.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(Registration, LeavesNoFileOpen) {
    const std::size_t before = openDescriptorCount();
    place(file(kAbc), {Entry::Folder, ""});
    // A folder as the second entry, then a registration cut after 20 bytes, both yield an empty
    // identifier. This covers one path that opens without a file to read and one whose parse
    // fails, and afterwards the descriptor count must match the count from before.
    EXPECT_EQ(brevanelib::clientIdInner(paths()), "");
    fs::remove(paths()[1]);
    testsupport::writeFile(paths()[1], kXyz.substr(0, 20));
    EXPECT_EQ(brevanelib::clientIdInner(paths()), "");
    EXPECT_EQ(openDescriptorCount(), before);
}

} // namespace
