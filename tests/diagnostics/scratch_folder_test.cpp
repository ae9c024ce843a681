// Opening, writing into and removing the scratch folder.
#include "ScratchFolder.h"
#include "outcome.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using diagnostic_report::ScratchFolder;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// make builds what lies at the scratch path, possibly pointing into the outside folder. reason is
// null for states other than Unsafe.
struct FolderCase {
    const char *name;
    void (*make)(const std::filesystem::path &scratch, const std::filesystem::path &outside);
    ScratchFolder::State state;
    const char *reason; // the end of problem() for an Unsafe folder
};

class ScratchFolderOpen : public testing::TestWithParam<FolderCase> {};

TEST_P(ScratchFolderOpen, ClassifiesWhatIsAtThePath) {
    TempDir dir;
    std::filesystem::create_directory(dir / "outside");
    // The scratch path is not created beforehand, so the Missing case leaves nothing there.
    GetParam().make(dir / "VornquistLogs", dir / "outside");

    const ScratchFolder folder = ScratchFolder::open((dir / "VornquistLogs").string());

    EXPECT_EQ(folder.state(), GetParam().state);
    // problem() is checked only for cases that give a reason, where the expected text is "Unable
    // to use <path>: <reason>".
    if (GetParam().reason != nullptr) {
        EXPECT_EQ(folder.problem(),
                  "Unable to use " + (dir / "VornquistLogs").string() + ": " + GetParam().reason);
    }
    // A descriptor is open exactly when the state is Usable, and for no other state.
    EXPECT_EQ(folder.fd() >= 0, GetParam().state == ScratchFolder::State::Usable);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScratchFolderOpen,
    testing::Values(FolderCase{"Folder",
                               [](const auto &s, const auto &) {
                                   std::filesystem::create_directory(s);
                               },
                               ScratchFolder::State::Usable, nullptr},
                    FolderCase{"Missing", [](const auto &, const auto &) {},
                               ScratchFolder::State::Missing, nullptr},
                    FolderCase{"LinkToFolder",
                               [](const auto &s, const auto &o) {
                                   std::filesystem::create_directory_symlink(o, s);
                               },
                               ScratchFolder::State::Unsafe, "it is a symbolic link"},
                    FolderCase{"DanglingLink",
                               [](const auto &s, const auto &o) {
                                   // A link is Unsafe whether or not its target exists, so the
                                   // check looks at the link itself and not at what it points to.
                                   std::filesystem::create_symlink(o / "none", s);
                               },
                               ScratchFolder::State::Unsafe, "it is a symbolic link"},
                    FolderCase{"File", [](const auto &s, const auto &) { writeFile(s, "x"); },
                               ScratchFolder::State::Unsafe, "it is not a folder"}),
    [](const auto &info) { return std::string(info.param.name); });

// The old 100-byte file becomes exactly "{}", so the write truncates rather than overwriting only
// the start.
TEST(ScratchFolderWrite, ReplacesTheWholeContent) {
    TempDir dir;
    writeFile(dir / "diagnostics_info.json", std::string(100, 'x'));
    const ScratchFolder folder = ScratchFolder::open(dir.path().string());

    EXPECT_EQ(outcomeOf(folder.writeFile("diagnostics_info.json", "{}")), "ok");
    EXPECT_EQ(readFile(dir / "diagnostics_info.json"), "{}");
}

// No process reads the fifo. The expected ENXIO text is what a non-blocking open for writing gives
// in that case, rather than waiting for a reader.
TEST(ScratchFolderWrite, RefusesAFifoWithoutHanging) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "diagnostics_info.json").c_str(), 0600), 0);
    const ScratchFolder folder = ScratchFolder::open(dir.path().string());

    // The failure names the full path of the file, followed by the system's message.
    EXPECT_EQ(outcomeOf(folder.writeFile("diagnostics_info.json", "{}")),
              (dir / "diagnostics_info.json").string() + ": No such device or address");
}

// Opening a missing folder still gives an object; its writes fail with the full path of the file
// they tried to make.
TEST(ScratchFolderWrite, MissingFolderNamesTheFile) {
    TempDir dir;
    const ScratchFolder folder = ScratchFolder::open((dir / "gone").string());
    EXPECT_EQ(outcomeOf(folder.writeFile("diagnostics_info.json", "{}")),
              (dir / "gone" / "diagnostics_info.json").string() + ": No such file or directory");
}

// Writes go through the descriptor taken in open(). After the folder is renamed and a link is put
// at its old path, the file lands in the moved folder and not in the link's target.
TEST(ScratchFolderWrite, FolderReplacedByALinkAfterOpeningIsStillTheOneOpened) {
    TempDir dir;
    std::filesystem::create_directories(dir / "VornquistLogs");
    std::filesystem::create_directories(dir / "outside");
    const ScratchFolder folder = ScratchFolder::open((dir / "VornquistLogs").string());
    std::filesystem::rename(dir / "VornquistLogs", dir / "moved");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "VornquistLogs");

    EXPECT_EQ(outcomeOf(folder.writeFile("diagnostics_info.json", "{}")), "ok");
    EXPECT_TRUE(std::filesystem::exists(dir / "moved" / "diagnostics_info.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside" / "diagnostics_info.json"));
}

// Removal deletes the link inside scratch without following it, so the outside file survives, and
// the scratch folder itself is gone afterwards.
TEST(ScratchFolderRemove, RemovesNestedFoldersAndKeepsLinkTargets) {
    TempDir dir;
    const auto scratch = dir / "VornquistLogs";
    writeFile(scratch / "a" / "b" / "c.log", "c");
    writeFile(dir / "outside" / "kept.log", "kept");
    std::filesystem::create_directory_symlink(dir / "outside", scratch / "a" / "link");
    const ScratchFolder folder = ScratchFolder::open(scratch.string());

    EXPECT_EQ(outcomeOf(folder.removeAll()), "ok");
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_EQ(readFile(dir / "outside" / "kept.log"), "kept");
}

// Removing a folder that was never there is reported as a failure with its path, not as "ok".
TEST(ScratchFolderRemove, MissingFolderIsAFailure) {
    TempDir dir;
    const ScratchFolder folder = ScratchFolder::open((dir / "gone").string());
    EXPECT_EQ(outcomeOf(folder.removeAll()),
              (dir / "gone").string() + ": No such file or directory");
}

} // namespace
