// The scratch folder lives where every local user can write: a run must not
// be steered out of it by links or by a folder that someone else made.
#include "mount_namespace.h"
#include "run_fixture.h"
#include "zip_reader.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

TEST_F(DiagnosticRunTest, ScratchFolderThatIsALinkIsNotUsed) {
    const auto elsewhere = dir / "elsewhere";
    writeFile(elsewhere / "victim.log", "keep me");
    std::filesystem::create_directory_symlink(elsewhere, scratch);
    installScript(0, ":\n");

    EXPECT_FALSE(run());

    EXPECT_EQ(output, "Unable to use " + scratch.string() + ": it is a symbolic link\n");
    EXPECT_EQ(filesIn(elsewhere), (std::vector<std::string>{"victim.log"}))
        << "nothing written into or removed from the link's target";
    EXPECT_TRUE(std::filesystem::is_symlink(scratch));
    EXPECT_TRUE(filesIn(downloads).empty());
    EXPECT_TRUE(filesIn(temporary).empty());
}

TEST_F(DiagnosticRunTest, ScratchFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    writeFile(scratch / "planted.log", "planted");
    ASSERT_EQ(::chown(scratch.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    installScript(0, ":\n");

    EXPECT_FALSE(run());

    EXPECT_EQ(output, "Unable to use " + scratch.string() + ": it is owned by another user\n");
    EXPECT_EQ(filesIn(scratch), (std::vector<std::string>{"planted.log"}));
    EXPECT_TRUE(filesIn(downloads).empty());
}

TEST_F(DiagnosticRunTest, LinksInsideTheScratchFolderAreStoredNotFollowed) {
    const auto secretFile = dir / "secret.txt";
    const auto secretFolder = dir / "secrets";
    writeFile(secretFile, "confidential");
    writeFile(secretFolder / "inner.txt", "inner confidential");
    installScript(0, fillScratch() + "ln -s '" + secretFile.string() + "' " + scratchWord() +
                         "/file-link\nln -s '" + secretFolder.string() + "' " + scratchWord() +
                         "/folder-link\n");

    ASSERT_TRUE(run());

    const auto entries = readZip(archiveIn(downloads));
    for (const auto &[name, entry] : entries) {
        EXPECT_EQ(entry.data.find("confidential"), std::string::npos)
            << name << " holds linked content";
    }
    ASSERT_TRUE(entries.count("VornquistLogs/file-link"));
    EXPECT_EQ(entries.at("VornquistLogs/file-link").data, secretFile.string());
    EXPECT_TRUE(S_ISLNK(entries.at("VornquistLogs/file-link").mode()));
    ASSERT_TRUE(entries.count("VornquistLogs/folder-link"));
    EXPECT_EQ(entries.at("VornquistLogs/folder-link").data, secretFolder.string());
    EXPECT_TRUE(S_ISLNK(entries.at("VornquistLogs/folder-link").mode()));
    EXPECT_EQ(entries.count("VornquistLogs/folder-link/inner.txt"), 0u);

    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_EQ(readFile(secretFile), "confidential") << "deleting the folder kept the link's target";
    EXPECT_EQ(readFile(secretFolder / "inner.txt"), "inner confidential");
}

TEST_F(DiagnosticRunTest, InfoFileThatIsALinkIsNotWrittenThrough) {
    const auto target = dir / "target.txt";
    writeFile(target, "untouched");
    installScript(0, fillScratch() + "ln -s '" + target.string() + "' " + scratchWord() +
                         "/diagnostics_info.json\n");

    ASSERT_TRUE(run()) << "the run packs what the folder holds";

    EXPECT_EQ(output, "Unable to save diagnostics_info.json file: " + scratch.string() +
                          "/diagnostics_info.json: Too many levels of symbolic links\n");
    EXPECT_EQ(readFile(target), "untouched");
    EXPECT_TRUE(
        S_ISLNK(readZip(archiveIn(downloads)).at("VornquistLogs/diagnostics_info.json").mode()));
}

TEST_F(DiagnosticRunTest, FailedDeletionIsOneLineAndTheArchiveStands) {
    if (!insidePrivateMountNamespace()) {
        return rerunInPrivateMountNamespace();
    }
    // A mount point inside the scratch folder cannot be removed.
    std::filesystem::create_directories(scratch / "mounted");
    const auto mount = ScopedMount::tmpfs(scratch / "mounted", "1m");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << mount.error();
    }
    writeFile(scratch / "mounted" / "inside.log", "inside");
    installScript(0, fillScratch());

    const auto location = run();

    ASSERT_TRUE(location);
    EXPECT_EQ(output, "Unable to delete VornquistLogs folder:  " + (scratch / "mounted").string() +
                          ": Device or resource busy\n");
    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/mounted/inside.log").data, "inside");
}

class CrossDeviceRunTest : public DiagnosticRunTest {};

TEST_F(CrossDeviceRunTest, ArchiveIsCopiedToDownloadsOnAnotherFileSystem) {
    if (!insidePrivateMountNamespace()) {
        return rerunInPrivateMountNamespace();
    }
    const auto mount = ScopedMount::tmpfs(downloads, "16m");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << mount.error();
    }
    installScript(0, fillScratch("crossing file systems"));

    ASSERT_TRUE(run());

    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/agent.log").data,
              "crossing file systems");
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_TRUE(filesIn(temporary).empty());
    EXPECT_EQ(output, "");
}

TEST_F(CrossDeviceRunTest, CopyThatRunsOutOfSpaceLeavesNoPartialArchive) {
    if (!insidePrivateMountNamespace()) {
        return rerunInPrivateMountNamespace();
    }
    const auto mount = ScopedMount::tmpfs(downloads, "64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << mount.error();
    }
    // Random bytes do not compress, so the archive outgrows the small file system.
    installScript(0, "mkdir -p " + scratchWord() + "\nhead -c 1048576 /dev/urandom > " +
                         scratchWord() + "/noise.bin\n");

    EXPECT_FALSE(run());

    EXPECT_TRUE(filesIn(downloads).empty()) << "no cut archive stays behind";
    EXPECT_TRUE(std::filesystem::exists(scratch / "noise.bin"));
    EXPECT_TRUE(filesIn(temporary).empty());
}

} // namespace
