// Moving the archive into its destination folder without replacing anything.
#include "ArchiveMove.h"
#include "mount_namespace.h"
#include "outcome.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using diagnostic_report::moveWithoutReplacing;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Returns size pseudo-random bytes; the fixed seed of 7 makes every run write the same content, so
// a failure repeats exactly.
std::string noise(std::size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &byte : bytes) {
        // Each draw of the generator is cut down to its low byte by the conversion to char.
        byte = static_cast<char>(generator());
    }
    return bytes;
}

TEST(ArchiveMove, RenamesWithinOneFileSystem) {
    TempDir dir;
    writeFile(dir / "from.zip", "archive");
    EXPECT_EQ(
        outcomeOf(moveWithoutReplacing((dir / "from.zip").string(), (dir / "to.zip").string())),
        "ok");
    EXPECT_EQ(readFile(dir / "to.zip"), "archive");
    EXPECT_FALSE(std::filesystem::exists(dir / "from.zip"));
}

// The refusal shows in the expected message and in both files keeping their contents.
TEST(ArchiveMove, NeverReplacesAnExistingItem) {
    TempDir dir;
    writeFile(dir / "from.zip", "new");
    writeFile(dir / "to.zip", "old");
    EXPECT_EQ(
        outcomeOf(moveWithoutReplacing((dir / "from.zip").string(), (dir / "to.zip").string())),
        (dir / "to.zip").string() + ": File exists");
    EXPECT_EQ(readFile(dir / "to.zip"), "old");
    EXPECT_EQ(readFile(dir / "from.zip"), "new");
}

TEST(ArchiveMoveAcrossFileSystems, CopiesThenRemovesTheSource) {
    TempDir dir;
    std::filesystem::create_directory(dir / "other");
    // A tmpfs mounted on the subfolder puts the destination on another file system than the
    // source, so the copy path is taken.
    const auto mount = mountTmpfs(dir / "other", "8m");
    // Where no tmpfs can be mounted, the test returns early and counts as passed, with no skip
    // message.
    if (!mount) {
        return;
    }
    // 3 << 20 is 3 MiB, which fits in the 8m tmpfs, so the copy must complete.
    const std::string bytes = noise(3 << 20);
    writeFile(dir / "from.zip", bytes);

    EXPECT_EQ(outcomeOf(moveWithoutReplacing((dir / "from.zip").string(),
                                             (dir / "other/to.zip").string())),
              "ok");
    EXPECT_EQ(readFile(dir / "other/to.zip"), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "from.zip"));
}

TEST(ArchiveMoveAcrossFileSystems, NeverReplacesAnExistingItem) {
    TempDir dir;
    std::filesystem::create_directory(dir / "other");
    const auto mount = mountTmpfs(dir / "other", "1m");
    if (!mount) {
        return;
    }
    writeFile(dir / "from.zip", "new");
    writeFile(dir / "other/to.zip", "old");

    EXPECT_EQ(outcomeOf(moveWithoutReplacing((dir / "from.zip").string(),
                                             (dir / "other/to.zip").string())),
              (dir / "other/to.zip").string() + ": File exists");
    EXPECT_EQ(readFile(dir / "other/to.zip"), "old");
    EXPECT_EQ(readFile(dir / "from.zip"), "new");
}

TEST(ArchiveMoveAcrossFileSystems, CopyCutShortLeavesNothingAndKeepsTheSource) {
    TempDir dir;
    std::filesystem::create_directory(dir / "small");
    // With 256k of room and a 2 << 20, that is 2 MiB, source, the copy runs out of space partway
    // through.
    const auto mount = mountTmpfs(dir / "small", "256k");
    if (!mount) {
        return;
    }
    const std::string bytes = noise(2 << 20);
    writeFile(dir / "from.zip", bytes);

    EXPECT_EQ(outcomeOf(moveWithoutReplacing((dir / "from.zip").string(),
                                             (dir / "small/to.zip").string())),
              (dir / "small/to.zip").string() + ": No space left on device");
    // The partly written destination must be gone afterwards, and the source must be untouched
    // byte for byte.
    EXPECT_FALSE(std::filesystem::exists(dir / "small/to.zip"));
    EXPECT_EQ(readFile(dir / "from.zip"), bytes);
}

} // namespace
