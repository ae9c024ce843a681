/*
 * Tests readConfigurationFromFile and readLines. readConfigurationFromFile reads key=value lines
 * from two info files into a Configuration, and the second file overrides the first key by key.
 * readLines splits whatever a read callback delivers into lines. The InfoFiles fixture writes
 * either file into a fresh temporary folder and reads the pair, and each case compares all six
 * fields at once through fields(). The tests fix how line ends are trimmed, which lines count, how
 * missing, unusual or unreadable files are treated, and the per-line limit of kLineBufferBytes,
 * which includes the line end.
 */
#include "info_file.h"
#include "line_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using brevanelib::Configuration;
using brevanelib::kLineBufferBytes;
using testsupport::TempDir;
using testsupport::writeFile;

// The six fields in order, for whole-record comparisons.
std::vector<std::string> fields(const Configuration &c) {
    return {c.Address,
            c.Version,
            c.Hostname,
            c.LastUpdate,
            c.AllowRemoteDiagnostics,
            c.AllowSharingDiagnostics};
}

struct InfoFiles {
    TempDir dir;
    // Index 0 is read first and index 1 overrides it. The two paths lie in separate subfolders of
    // the temporary folder.
    brevanelib::PathPair paths{(dir / "Vornquist Agent/daemon.info").string(),
                               (dir / "Brevane/daemon.info").string()};

    // A nullopt writes nothing, so that file counts as missing. Any string, even an empty one, is
    // written before the read.
    Configuration read(const std::optional<std::string> &first,
                       const std::optional<std::string> &second) {
        if (first) {
            writeFile(paths[0], *first);
        }
        if (second) {
            writeFile(paths[1], *second);
        }
        return brevanelib::readConfigurationFromFile(paths);
    }
};

TEST(InfoFile, ReadsLinesOfOneFile) {
    struct Case {
        const char *name;
        std::string content;
        std::vector<std::string> expected; // Address, Version, Hostname, LastUpdate, two flags
    };
    // Only exact keys at the very start of a line count, and everything after the first '=' is the
    // value, unchanged. A later line replaces an earlier one, even with an empty value. One CR is
    // removed before the LF or at the very end of the file, and any other CR stays. The bytes case
    // passes an explicit length of 16 so that the NUL stays inside the string.
    const std::vector<Case> cases{
        {"all six keys",
         "Address=127.0.0.1:5353\nVersion=3.1\nHostname=box\nLastUpdate=2024-01-02T03:04:05Z\n"
         "AllowRemoteDiagnostics=true\nAllowSharingDiagnostics=false\n",
         {"127.0.0.1:5353", "3.1", "box", "2024-01-02T03:04:05Z", "true", "false"}},
        {"last line without a line feed", "Version=1\nHostname=h", {"", "1", "h", "", "", ""}},
        {"CRLF line ends", "Version=1\r\nHostname=h\r\n", {"", "1", "h", "", "", ""}},
        {"CR CR LF keeps one CR", "Version=1\r\r\n", {"", "1\r", "", "", "", ""}},
        {"CR inside a line stays", "Version=1\r2\n", {"", "1\r2", "", "", "", ""}},
        {"CR at the end of the last line is dropped", "Version=1\r", {"", "1", "", "", "", ""}},
        {"later line wins", "Version=1\nVersion=2\nVersion=\n", {"", "", "", "", "", ""}},
        {"value taken unchanged",
         "Address= 127.0.0.1:53\nHostname=a=b==c\t\"q\"\n",
         {" 127.0.0.1:53", "", "a=b==c\t\"q\"", "", "", ""}},
        {"other lines ignored",
         "version=1\n Version=2\n#Version=3\nVersion 4\n\nVersion\nVersions=5\n",
         {"", "", "", "", "", ""}},
        {"bytes passed on as they are",
         std::string("Hostname=caf\xE9\0x\n", 16),
         {"", "", std::string("caf\xE9\0x", 6), "", "", ""}},
    };
    for (const auto &c : cases) {
        InfoFiles files;
        EXPECT_EQ(fields(files.read(c.content, std::nullopt)), c.expected) << c.name;
    }
}

TEST(InfoFile, SecondFileOverridesKeyByKey) {
    struct Case {
        const char *name;
        std::optional<std::string> first;
        std::optional<std::string> second;
        std::vector<std::string> expected;
    };
    // Keys the second file omits keep the first file's values. An empty value in the second file
    // still overrides, as Address shows.
    const std::vector<Case> cases{
        {"neither file", std::nullopt, std::nullopt, {"", "", "", "", "", ""}},
        {"only the second file", std::nullopt, "Version=2\n", {"", "2", "", "", "", ""}},
        {"both: second wins, missing keys keep the first's value",
         "Version=1\nHostname=one\nAddress=127.0.0.1:5353\n",
         "Version=2\nAddress=\n",
         {"", "2", "one", "", "", ""}},
    };
    for (const auto &c : cases) {
        InfoFiles files;
        EXPECT_EQ(fields(files.read(c.first, c.second)), c.expected) << c.name;
    }
}

TEST(InfoFile, OverlongLineEndsThatFileOnly) {
    InfoFiles files;
    // The 70,000-byte line exceeds the line buffer, so reading of the first file stops there.
    // Version=1 is kept, Hostname=lost is never seen, and the second file is still read.
    const Configuration c = files.read(
        "Version=1\n" + std::string(70000, 'x') + "\nHostname=lost\n", "Address=127.0.0.1:1\n");
    EXPECT_EQ(fields(c), (std::vector<std::string>{"127.0.0.1:1", "1", "", "", "", ""}));
}

TEST(InfoFile, FolderOrUnreadableFileIsSkipped) {
    InfoFiles files;
    std::filesystem::create_directories(files.paths[0]);
    writeFile(files.paths[1], "Version=2\n");
    EXPECT_EQ(brevanelib::readConfigurationFromFile(files.paths).Version, "2");

    writeFile(files.dir / "Vornquist Agent/other", "Version=1\n");
    std::filesystem::remove(files.paths[0]);
    // The link target is relative, so it resolves inside the first path's folder to the file
    // written just above.
    std::filesystem::create_symlink("other", files.paths[0]);
    std::filesystem::remove(files.paths[1]);
    // A symbolic link is followed.
    EXPECT_EQ(brevanelib::readConfigurationFromFile(files.paths).Version, "1");
}

// A named pipe would hold the caller in its open or read, a device may never
// end: only a regular file (or a folder, whose reading fails at once) is read.
TEST(InfoFile, WhatIsNoRegularFileIsSkippedLikeAMissingFile) {
    struct Case {
        const char *name;
        std::function<void(const std::filesystem::path &)> place;
    };
    const std::vector<Case> cases{
        {"named pipe", testsupport::makeNamedPipe},
        {"link to an endless device",
         [](const std::filesystem::path &path) {
             std::filesystem::create_directories(path.parent_path());
             std::filesystem::create_symlink("/dev/urandom", path);
         }},
        {"socket", testsupport::makeSocketFile},
    };
    for (const auto &c : cases) {
        InfoFiles files;
        // Only the first path gets the unusual entry, so the whole record must equal what the
        // second file alone gives.
        c.place(files.paths[0]);
        writeFile(files.paths[1], "Version=2\n");
        EXPECT_EQ(fields(brevanelib::readConfigurationFromFile(files.paths)),
                  (std::vector<std::string>{"", "2", "", "", "", ""}))
            << c.name;
    }
}

// A line with its line end may take at most the whole line buffer.
TEST(InfoFile, LineLimitAtItsEdges) {
    const std::size_t limit = kLineBufferBytes; // 65,536
    const std::string key = "Hostname=";
    const auto line = [&key](std::size_t bytesBeforeLineEnd) {
        // Builds a Hostname line whose size before the line end is exactly the given count. For
        // example, 65,535 bytes means the 9-byte key plus 65,526 'h'.
        return key + std::string(bytesBeforeLineEnd - key.size(), 'h');
    };
    struct Case {
        const char *name;
        std::string content;
        std::size_t hostnameBytes; // 0: the long line was not read
        std::string version;       // "9" when the line after it was read too
    };
    // With LF, a line fits when 65,535 bytes precede it. With CRLF only 65,534 bytes fit, because
    // the CR counts too. A last line without a line end may hold 65,535 bytes; at 65,536 it is
    // dropped, but the Version line before it is kept. An overlong line ends the file, so the
    // Version=9 line after it is lost.
    const std::vector<Case> cases{
        {"LF: 65,535 bytes before it", line(limit - 1) + "\nVersion=9\n", limit - 1 - key.size(),
         "9"},
        {"LF: 65,536 bytes before it", line(limit) + "\nVersion=9\n", 0, ""},
        {"CRLF: 65,534 bytes before it", line(limit - 2) + "\r\nVersion=9\n",
         limit - 2 - key.size(), "9"},
        {"CRLF: 65,535 bytes before it", line(limit - 1) + "\r\nVersion=9\n", 0, ""},
        {"last line of 65,535 bytes", "Version=9\n" + line(limit - 1), limit - 1 - key.size(), "9"},
        {"last line of 65,536 bytes", "Version=9\n" + line(limit), 0, "9"},
        {"the limit counts from each line's start", "Version=9\n" + line(limit - 1) + "\n",
         limit - 1 - key.size(), "9"},
    };
    for (const auto &c : cases) {
        InfoFiles files;
        const Configuration configuration = files.read(c.content, std::nullopt);
        EXPECT_EQ(configuration.Hostname.size(), c.hostnameBytes) << c.name;
        EXPECT_EQ(configuration.Version, c.version) << c.name;
    }
}

// What readLines hands on when `content` arrives `chunk` bytes per read,
// followed by `endError` (0: the end of the file).
std::vector<std::string> linesOf(const std::string &content, std::size_t chunk, int endError = 0) {
    // The callback imitates read(2). It copies at most chunk bytes and never more than the
    // capacity readLines offers. At the end it returns 0, or -1 with errno set to endError.
    std::size_t offset = 0;
    std::vector<std::string> lines;
    brevanelib::readLines(
        [&](char *buffer, std::size_t capacity) -> ssize_t {
            if (offset == content.size()) {
                errno = endError;
                return endError == 0 ? 0 : -1;
            }
            const std::size_t count = std::min({chunk, capacity, content.size() - offset});
            content.copy(buffer, count, offset);
            offset += count;
            return static_cast<ssize_t>(count);
        },
        [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(LineReader, ShortReadsSplitLikeWholeReads) {
    const std::string longLine(kLineBufferBytes - 1, 'x');
    const std::string content = "a\r\n\nb\n" + longLine + "\nc\r\r\nlast\r";
    const std::vector<std::string> expected{"a", "", "b", longLine, "c\r", "last"};
    // The chunk sizes of 1, 7, 4096 and 65536 bytes cut the content at different points, including
    // inside the long line, yet each must give the same lines.
    for (const std::size_t chunk : {1u, 7u, 4096u, 65536u}) {
        EXPECT_EQ(linesOf(content, chunk), expected) << "chunk " << chunk;
    }
}

TEST(LineReader, ReadErrorKeepsEarlierLinesAndDropsTheCutOne) {
    // The four-byte reads deliver the whole first line before EIO, and the unfinished Address line
    // is not handed on.
    EXPECT_EQ(linesOf("Version=1\nAddress=127.0", 4, EIO), (std::vector<std::string>{"Version=1"}));
}

} // namespace
