// The scratch folder lives where every local user can write: a run must not
// be steered out of it by links or by a folder that someone else made.
#include "FolderArchive.h"
#include "mount_namespace.h"
#include "outcome.h"
#include "run_fixture.h"
#include "unique_fd.h"
#include "zip_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <thread>

namespace {

using diagnostic_report::packFolder;
using testsupport::readFile;
using testsupport::writeFile;

// The uid of a local account, or none.
std::optional<uid_t> uidOf(const char *name) {
    // getpwnam returns a pointer into static storage that a later lookup may overwrite, so the uid
    // is copied out at once. An unknown name gives a null pointer and so nullopt, which the tests
    // use to skip.
    const passwd *account = ::getpwnam(name);
    return account ? std::optional<uid_t>(account->pw_uid) : std::nullopt;
}

// Hands `path` itself (a link stays a link) to `owner`, as if that user had
// made it.
void giveTo(const std::filesystem::path &path, uid_t owner) {
    // lchown changes the link itself and not its target, so a planted link can carry the
    // stranger's uid while the file it points to keeps its owner. Passing (gid_t)-1 leaves the
    // group as it is. A failure only records an expectation, and the test carries on.
    EXPECT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

// Names come out in the map's sorted order, so comparing with an expected vector also checks that
// order. For example, "VornquistLogs/" sorts before "VornquistLogs/agent.log" because it is a
// prefix of it.
std::vector<std::string> entryNames(const std::map<std::string, ZipEntry> &entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto &[name, entry] : entries) {
        names.push_back(name);
    }
    return names;
}

// The scratch path is made a link to another folder before the run. The run must refuse with one
// line naming the path, leave the link in place, and write nothing into downloads or the temporary
// folder.
TEST_F(DiagnosticRunTest, ScratchFolderThatIsALinkIsNotUsed) {
    const auto elsewhere = dir / "elsewhere";
    writeFile(elsewhere / "victim.log", "keep me");
    std::filesystem::create_directory_symlink(elsewhere, scratch);
    installScript(0, ":\n");

    EXPECT_FALSE(run());

    EXPECT_EQ(output, "Unable to use " + scratch.string() + ": it is a symbolic link\n");
    // The link's target must still list exactly its one file. Anything added there, or the file
    // gone, would mean the run went through the link.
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
    // The folder is handed to "nobody" after the planted file is written. The run must refuse the
    // folder as a whole, and planted.log must survive, which shows that neither packing nor
    // deleting touched it.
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
    // Both links point outside the scratch folder: one to a file and one to a folder that holds a
    // file of its own.
    installScript(0, fillScratch() + "ln -s '" + secretFile.string() + "' " + scratchWord() +
                         "/file-link\nln -s '" + secretFolder.string() + "' " + scratchWord() +
                         "/folder-link\n");

    ASSERT_TRUE(run());

    const auto entries = readZip(archiveIn(downloads));
    // No entry may contain the secret text. This covers both the content behind the file link and
    // anything under the folder link.
    for (const auto &[name, entry] : entries) {
        EXPECT_EQ(entry.data.find("confidential"), std::string::npos)
            << name << " holds linked content";
    }
    ASSERT_TRUE(entries.count("VornquistLogs/file-link"));
    // A stored link's data is its target path. Its mode, the upper 16 bits of the external
    // attributes, marks it as a link and not a file.
    EXPECT_EQ(entries.at("VornquistLogs/file-link").data, secretFile.string());
    EXPECT_TRUE(S_ISLNK(entries.at("VornquistLogs/file-link").mode()));
    ASSERT_TRUE(entries.count("VornquistLogs/folder-link"));
    EXPECT_EQ(entries.at("VornquistLogs/folder-link").data, secretFolder.string());
    EXPECT_TRUE(S_ISLNK(entries.at("VornquistLogs/folder-link").mode()));
    // With no entry under folder-link, the packer did not descend through the folder link.
    EXPECT_EQ(entries.count("VornquistLogs/folder-link/inner.txt"), 0u);

    // The scratch folder is gone after the run. Removing it must have unlinked the links only, so
    // both targets keep their contents.
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_EQ(readFile(secretFile), "confidential") << "deleting the folder kept the link's target";
    EXPECT_EQ(readFile(secretFolder / "inner.txt"), "inner confidential");
}

TEST_F(DiagnosticRunTest, InfoFileThatIsALinkIsNotWrittenThrough) {
    const auto target = dir / "target.txt";
    writeFile(target, "untouched");
    // The link carries the name of the info file that the run itself writes, and it points to a
    // file outside the folder.
    installScript(0, fillScratch() + "ln -s '" + target.string() + "' " + scratchWord() +
                         "/diagnostics_info.json\n");

    ASSERT_TRUE(run()) << "the run packs what the folder holds";

    // The expected text is the strerror message of ELOOP, which is what open with O_NOFOLLOW
    // reports on a link. The run still succeeds, and the link is packed as a link.
    EXPECT_EQ(output, "Unable to save diagnostics_info.json file: " + scratch.string() +
                          "/diagnostics_info.json: Too many levels of symbolic links\n");
    EXPECT_EQ(readFile(target), "untouched");
    EXPECT_TRUE(
        S_ISLNK(readZip(archiveIn(downloads)).at("VornquistLogs/diagnostics_info.json").mode()));
}

TEST_F(DiagnosticRunTest, FailedDeletionIsOneLineAndTheArchiveStands) {
    // A mount point inside the scratch folder cannot be removed.
    std::filesystem::create_directories(scratch / "mounted");
    const auto mount = mountTmpfs(scratch / "mounted", "1m");
    // When the tmpfs cannot be mounted, the test returns early and passes with no checks.
    if (!mount) {
        return;
    }
    writeFile(scratch / "mounted" / "inside.log", "inside");
    installScript(0, fillScratch());

    const auto location = run();

    ASSERT_TRUE(location);
    // A mount point cannot be removed (EBUSY), so deleting the folder fails. The run still
    // succeeds with one line about it, and the archive keeps the file that lies inside the mount.
    EXPECT_EQ(output, "Unable to delete VornquistLogs folder:  " + (scratch / "mounted").string() +
                          ": Device or resource busy\n");
    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/mounted/inside.log").data, "inside");
}

TEST_F(DiagnosticRunTest, WhatAnotherUserPutInAnOpenScratchFolderIsLeftOut) {
    const auto stranger = uidOf("nobody");
    if (::geteuid() != 0 || !stranger) {
        GTEST_SKIP() << "needs root and a user \"nobody\" to plant files of another user";
    }
    // Ours, but open to everyone, as a script may leave it.
    std::filesystem::create_directories(scratch / "sub");
    // perms::all gives mode 0777, so another user's files can sit in a folder that the run's user
    // owns.
    std::filesystem::permissions(scratch, std::filesystem::perms::all);
    writeFile(scratch / "planted.log", "planted");
    giveTo(scratch / "planted.log", *stranger);
    // A name made to look like a log line of its own.
    writeFile(scratch / "fake\nUnable to delete.log", "planted");
    giveTo(scratch / "fake\nUnable to delete.log", *stranger);
    std::filesystem::create_symlink("/etc/shadow", scratch / "planted-link");
    giveTo(scratch / "planted-link", *stranger);
    writeFile(scratch / "sub" / "deep.log", "planted deeper");
    giveTo(scratch / "sub" / "deep.log", *stranger);
    // A folder of theirs goes with everything in it, even what is ours.
    writeFile(scratch / "theirs" / "inner.log", "ours, in their folder");
    giveTo(scratch / "theirs", *stranger);
    installScript(0, fillScratch());

    ASSERT_TRUE(run());

    // Only the root entry, the script's two files and the emptied "sub/" remain, in the map's
    // sorted order.
    EXPECT_EQ(
        entryNames(readZip(archiveIn(downloads))),
        (std::vector<std::string>{"VornquistLogs/", "VornquistLogs/agent.log",
                                  "VornquistLogs/diagnostics_info.json", "VornquistLogs/sub/"}));
    // Left-out names form one line, sorted and joined by ", ". The folder carries a trailing
    // slash, and the newline in a name becomes '?'.
    EXPECT_EQ(output, "Left out of the archive, owned by another user: "
                      "VornquistLogs/fake?Unable to delete.log, VornquistLogs/planted-link, "
                      "VornquistLogs/planted.log, VornquistLogs/sub/deep.log, "
                      "VornquistLogs/theirs/\n");
}

// packFolder is called directly on a folder descriptor. As root, files owned by the folder's owner
// or by uid 0 are kept. Anything else is returned as left out, and the call still reports "ok".
TEST(PackFolder, KeepsWhatTheFolderOwnerOrRootOwns) {
    const auto owner = uidOf("daemon");
    const auto stranger = uidOf("nobody");
    if (::geteuid() != 0 || !owner || !stranger) {
        GTEST_SKIP() << "needs root and the users \"daemon\" and \"nobody\" to hand out files";
    }
    testsupport::TempDir dir;
    const auto folder = dir / "logs";
    writeFile(folder / "owner.log", "the folder owner's");
    giveTo(folder / "owner.log", *owner);
    writeFile(folder / "root.log", "root's");
    writeFile(folder / "stranger.log", "planted");
    giveTo(folder / "stranger.log", *stranger);
    // The folder goes to "daemon" only after root has written its files into it.
    giveTo(folder, *owner);
    const common::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    const auto leftOut = packFolder(fd.get(), "logs", (dir / "logs.zip").string(), 5);

    ASSERT_EQ(outcomeOf(leftOut), "ok");
    // Left-out names carry the same "logs/" prefix as the archive's entries.
    EXPECT_EQ(*leftOut, std::vector<std::string>{"logs/stranger.log"});
    EXPECT_EQ(entryNames(readZip(dir / "logs.zip")),
              (std::vector<std::string>{"logs/", "logs/owner.log", "logs/root.log"}));
}

// Files are opened only while the archive is written. One that is gone by
// then (or swapped for someone else's) fails the whole archive, which names
// it and leaves nothing behind.
TEST(PackFolder, FileGoneBeforeItIsReadFailsTheArchiveByName) {
    testsupport::TempDir dir;
    const auto folder = dir / "logs";
    // Random bytes deflate slowly enough for the removal to come first.
    std::mt19937 generator(7);
    // 4 << 20 is 4 MiB of pseudo-random bytes. The fixed seed makes every run write the same data.
    std::string noise(4 << 20, '\0');
    for (char &byte : noise) {
        byte = static_cast<char>(generator());
    }
    writeFile(folder / "a.log", noise);
    writeFile(folder / "b.log", "read after a.log");
    const common::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // An IN_OPEN watch on a.log wakes the helper thread when the packer opens that file. That
    // happens after the folder was listed, so b.log is already expected in the archive.
    const common::UniqueFd watch(::inotify_init1(IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), (folder / "a.log").c_str(), IN_OPEN), 0);
    std::thread remover([&] {
        pollfd opened{watch.get(), POLLIN, 0};
        // poll waits at most 10 s. If a.log is never opened, the thread ends without removing
        // anything, and the outcome check below fails.
        if (::poll(&opened, 1, 10'000) == 1) {
            ::unlink((folder / "b.log").c_str());
        }
    });

    const auto packed = packFolder(fd.get(), "logs", (dir / "logs.zip").string(), 5);
    // The thread is joined before checking, so the unlink has either happened or timed out.
    remover.join();

    // The packer reports b.log with ENOENT's text. No partial zip may remain.
    EXPECT_EQ(outcomeOf(packed), "logs/b.log: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "logs.zip"));
}

class CrossDeviceRunTest : public DiagnosticRunTest {};

TEST_F(CrossDeviceRunTest, ArchiveIsCopiedToDownloadsOnAnotherFileSystem) {
    // With downloads on a tmpfs of its own, the archive cannot be renamed into it across file
    // systems (EXDEV), so the run must copy it. Without the mount, the test ends early and passes.
    const auto mount = mountTmpfs(downloads, "16m");
    if (!mount) {
        return;
    }
    installScript(0, fillScratch("crossing file systems"));

    ASSERT_TRUE(run());

    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/agent.log").data,
              "crossing file systems");
    // After the copy, the scratch folder is removed, nothing is left in the temporary folder, and
    // a successful run prints nothing.
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_TRUE(filesIn(temporary).empty());
    EXPECT_EQ(output, "");
}

} // namespace
