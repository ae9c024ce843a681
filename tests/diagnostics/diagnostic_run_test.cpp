// Whole diagnostic runs with real scripts in temporary install folders.
#include "run_fixture.h"
#include "zip_reader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Parses the archive's info record as a JSON object. The at() call throws when the entry is
// missing, so a test that reads the record fails there rather than reading fields of an empty
// object.
QJsonObject infoRecord(const std::map<std::string, ZipEntry> &entries) {
    return QJsonDocument::fromJson(
               QByteArray::fromStdString(entries.at("VornquistLogs/diagnostics_info.json").data))
        .object();
}

// One row of the lookup table: whether a script is installed into the first and the second install
// folder, and which word the run is expected to leave in the archive.
struct ScriptPlacement {
    const char *name;
    bool inFirst;
    bool inSecond;
    const char *expectedRunner; // which script ran, or nullptr for no run at all
};

class ScriptLookupTest : public DiagnosticRunTest,
                         public testing::WithParamInterface<ScriptPlacement> {};

// Each installed script writes its own word into a runner file in the scratch folder, so the
// archive's runner entry shows whose script ran. In the Both row "first" must win, so lookup goes
// through the install folders in order and stops at the first script it finds. The scratch
// contents come from fillScratch, so an archive can be built.
TEST_P(ScriptLookupTest, RunsTheFirstScriptFoundOrNothing) {
    const ScriptPlacement &placement = GetParam();
    if (placement.inFirst) {
        installScript(0, fillScratch() + "echo first > " + scratchWord() + "/runner\n");
    }
    if (placement.inSecond) {
        installScript(1, fillScratch() + "echo second > " + scratchWord() + "/runner\n");
    }

    // run() gives an optional location; an empty one means the run produced no archive.
    const auto location = run();

    // With no script installed, the run must stop before asking any hook, create no scratch folder
    // and put nothing into downloads.
    if (placement.expectedRunner == nullptr) {
        EXPECT_FALSE(location);
        EXPECT_TRUE(calls.empty()) << "no hook may be asked when no script is installed";
        EXPECT_FALSE(std::filesystem::exists(scratch));
        EXPECT_TRUE(filesIn(downloads).empty());
        return;
    }
    ASSERT_TRUE(location);
    EXPECT_EQ(location->toLocalFile().toStdString(), archiveIn(downloads).string());
    const auto entries = readZip(archiveIn(downloads));
    EXPECT_EQ(entries.at("VornquistLogs/runner").data,
              std::string(placement.expectedRunner) + "\n");
    // A local run asks exactly these four hooks, in this order; no report or upload call appears.
    EXPECT_EQ(calls, (std::vector<std::string>{"clientID", "hostname", "timestamp", "downloads"}));
    EXPECT_FALSE(std::filesystem::exists(scratch)) << "the scratch folder goes after the move";
    // The archive is built in the temporary folder and then moved, so an empty temporary folder
    // shows the move left nothing behind.
    EXPECT_TRUE(filesIn(temporary).empty());
    EXPECT_EQ(output, "");
}

// The lambda turns the name field into the test name, giving names such as
// Placements/ScriptLookupTest.RunsTheFirstScriptFoundOrNothing/Both.
INSTANTIATE_TEST_SUITE_P(Placements, ScriptLookupTest,
                         testing::Values(ScriptPlacement{"Both", true, true, "first"},
                                         ScriptPlacement{"OnlySecond", false, true, "second"},
                                         ScriptPlacement{"OnlyFirst", true, false, "first"},
                                         ScriptPlacement{"None", false, false, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiagnosticRunTest, NoScriptStartsNoChildProcess) {
    const auto shellArguments = dir / "shell-arguments";
    writeFile(dir / "shell", "#!/bin/sh\necho \"$@\" >> '" + shellArguments.string() + "'\n");
    // owner_all gives the owner read, write and execute permission, which the shell needs in order
    // to start; all other permission bits are cleared.
    std::filesystem::permissions(dir / "shell", std::filesystem::perms::owner_all);
    environment.shellPath = (dir / "shell").string();

    EXPECT_FALSE(run());
    EXPECT_FALSE(std::filesystem::exists(shellArguments));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DiagnosticRunTest, AFolderOfTheScriptsNameCountsAsFound) {
    // A stand-in shell that records its arguments and fills the scratch folder.
    const auto shellArguments = dir / "shell-arguments";
    writeFile(dir / "shell", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + shellArguments.string() +
                                 "'\n" + fillScratch());
    std::filesystem::permissions(dir / "shell", std::filesystem::perms::owner_all);
    environment.shellPath = (dir / "shell").string();
    // Lookup only checks that the name exists. A directory with the script's name therefore counts
    // as found, and the shell is still started with that path.
    std::filesystem::create_directory(installs[0] / "Vornquist_debugger.sh");

    const auto location = run();

    // printf writes one argument per line, so a single line holding the path shows the path was
    // the shell's only argument.
    EXPECT_EQ(readFile(shellArguments), (installs[0] / "Vornquist_debugger.sh").string() + "\n");
    ASSERT_TRUE(location);
    EXPECT_TRUE(std::filesystem::exists(archiveIn(downloads)));
}

TEST_F(DiagnosticRunTest, AFailingScriptStillGivesAnArchive) {
    // The script prints to stderr and exits with code 3 after filling the scratch folder; neither
    // the error output nor the failing exit code may stop archiving.
    installScript(0, fillScratch() + "echo 'something broke' >&2\nexit 3\n");

    ASSERT_TRUE(run());
    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/agent.log").data, "agent log");
    EXPECT_EQ(output, "") << "the script's output goes to its pipe, not to ours";
}

TEST_F(DiagnosticRunTest, WaitsForABackgroundProcessThatHoldsTheScriptsOutput) {
    // The background process writes its log only after the script has exited;
    // the log is in the archive only if the run waited for the pipe's end.
    installScript(0, fillScratch() + "(sleep 1; echo late > " + scratchWord() + "/late.log) &\n");

    ASSERT_TRUE(run());
    // This entry can exist only if collection waited about a second past the script's exit, until
    // the background process closed its copy of the output.
    EXPECT_EQ(readZip(archiveIn(downloads)).at("VornquistLogs/late.log").data, "late\n");
}

class MissingScratchFolderTest : public DiagnosticRunTest,
                                 public testing::WithParamInterface<bool> {};

// The script prints a line but never creates the scratch folder. Writing the info record then
// fails, and the run ends with exactly one printed line and no archive, in both local and remote
// mode.
TEST_P(MissingScratchFolderTest, OneLineAndNoArchive) {
    const bool isRemote = GetParam();
    installScript(0, "echo 'collected nothing'\n");

    EXPECT_FALSE(run(QStringLiteral("Other"), isRemote, QStringLiteral("report-1")));

    // The message joins the failing path and the system error text. Its exact form is part of what
    // callers see.
    EXPECT_EQ(output, "Unable to save diagnostics_info.json file: " + scratch.string() +
                          "/diagnostics_info.json: No such file or directory\n");
    EXPECT_TRUE(filesIn(downloads).empty());
    EXPECT_TRUE(filesIn(remote).empty());
    EXPECT_TRUE(filesIn(temporary).empty());
    // call.rfind(prefix, 0) is 0 only when the call starts with the prefix. These checks therefore
    // reject any report or upload call, whatever arguments it carries.
    for (const std::string &call : calls) {
        EXPECT_NE(call.rfind("report", 0), 0u) << "a run without archive reports nothing";
        EXPECT_NE(call.rfind("upload", 0), 0u) << "a run without archive uploads nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndRemote, MissingScratchFolderTest, testing::Bool(),
                         [](const auto &info) { return info.param ? "Remote" : "Local"; });

// Content left over in the scratch folder goes into the archive. The stale 500-byte info file must
// be replaced whole, not overwritten in place: the expected record is shorter and ends without any
// leftover x.
TEST_F(DiagnosticRunTest, ArchiveHoldsTheFolderAndTheInfoRecord) {
    // Left over from an earlier run: an old log and a longer info file.
    std::filesystem::create_directories(scratch);
    writeFile(scratch / "old.log", "from yesterday");
    writeFile(scratch / "diagnostics_info.json", std::string(500, 'x'));
    installScript(0, fillScratch() + "mkdir -p " + scratchWord() + "/sub\necho deep > " +
                         scratchWord() + "/sub/deep.log\nmkfifo " + scratchWord() + "/pipe\n");
    timestamp = QString::fromUtf8("2024-01-02 03-04-05 GMT+\xd9\xa1"); // non-ASCII zone name
    // The reason mixes non-ASCII text, a line feed, straight quotes and a slash, so that the
    // record's escaping can be checked byte for byte.
    const QString reason =
        QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x9cslow\xe2\x80\x9d\n\"quoted\" a/b");

    ASSERT_TRUE(run(reason));

    const auto entries = readZip(archiveIn(downloads));
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto &[name, entry] : entries) {
        names.push_back(name);
    }
    // Entries come out of a std::map, so the names are sorted. Directories carry a trailing slash,
    // and the FIFO made by mkfifo must not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"VornquistLogs/", "VornquistLogs/agent.log",
                                               "VornquistLogs/diagnostics_info.json",
                                               "VornquistLogs/old.log", "VornquistLogs/sub/",
                                               "VornquistLogs/sub/deep.log"}))
        << "the FIFO is left out";
    EXPECT_EQ(entries.at("VornquistLogs/agent.log").data, "agent log");
    EXPECT_EQ(entries.at("VornquistLogs/old.log").data, "from yesterday");
    EXPECT_EQ(entries.at("VornquistLogs/sub/deep.log").data, "deep\n");
    // mode() gives Unix file-type bits, so files and folders are checked by type and not only by
    // name.
    EXPECT_TRUE(S_ISREG(entries.at("VornquistLogs/agent.log").mode()));
    EXPECT_TRUE(S_ISDIR(entries.at("VornquistLogs/sub/").mode()));
    EXPECT_EQ(entries.at("VornquistLogs/diagnostics_info.json").data,
              "{\"reason\":\"Caf\xc3\xa9 \xe2\x80\x9cslow\xe2\x80\x9d\\n\\\"quoted\\\" a\\/b\","
              "\"client_id\":\"client-7\",\"hostname\":\"host.example\","
              "\"username\":\"tester\",\"timestamp\":\"2024-01-02 03-04-05 GMT+\xd9\xa1\"}");
    // Parsing the record back must give the reason unchanged, so the escaping round-trips.
    EXPECT_EQ(infoRecord(entries).value("reason").toString(), reason);
}

// The timestamp stays the same for both runs, so both aim at the same archive name. The second run
// must fail instead of replacing the first archive.
TEST_F(DiagnosticRunTest, SecondRunInTheSameSecondLeavesTheFirstArchiveAlone) {
    installScript(0, fillScratch("run log"));
    ASSERT_TRUE(run());
    const std::string firstArchive = readFile(archiveIn(downloads));

    EXPECT_FALSE(run());

    EXPECT_EQ(readFile(archiveIn(downloads)), firstArchive);
    EXPECT_EQ(filesIn(downloads).size(), 1u);
    // The failed second run leaves its scratch folder in place, with the agent log and the freshly
    // written info record.
    EXPECT_EQ(filesIn(scratch), (std::vector<std::string>{"agent.log", "diagnostics_info.json"}))
        << "the second run keeps its scratch folder";
    EXPECT_TRUE(filesIn(temporary).empty()) << "the unmoved archive is removed";
    EXPECT_EQ(output, "");
}

// One output of the console-user program, and the username expected in the info record for it.
struct ConsoleUserCase {
    const char *name;
    std::string printed;
    const char *expected;
};

class ConsoleUserRunTest : public DiagnosticRunTest,
                           public testing::WithParamInterface<ConsoleUserCase> {};

TEST_P(ConsoleUserRunTest, UsernameInTheInfoRecord) {
    writeFile(consoleUser, GetParam().printed);
    installScript(0, fillScratch());

    ASSERT_TRUE(run());
    EXPECT_EQ(infoRecord(readZip(archiveIn(downloads))).value("username").toString().toStdString(),
              GetParam().expected);
}

// Empty output gives an empty username. Output that is not valid UTF-8 falls back to root. A
// trailing line feed is stripped from a valid name.
INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleUserRunTest,
                         testing::Values(ConsoleUserCase{"Nothing", "", ""},
                                         ConsoleUserCase{"NotUtf8", "ad\xffmin\n", "root"},
                                         ConsoleUserCase{"Name", "alice\n", "alice"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A console-user program that cannot be started also gives root. The start failure is printed
// once, with the program path and the system error, and the run still produces an archive.
TEST_F(DiagnosticRunTest, ConsoleUserProgramThatCannotStartGivesRoot) {
    environment.consoleUserProgram = (dir / "no-such-program").string();
    installScript(0, fillScratch());

    ASSERT_TRUE(run());
    EXPECT_EQ(infoRecord(readZip(archiveIn(downloads))).value("username").toString(), "root");
    EXPECT_EQ(output, "Unable to start " + (dir / "no-such-program").string() +
                          ": No such file or directory\n");
}

// A remote run puts the archive in the remote folder, never in downloads. It reports "completed"
// for the report id before it uploads in remote mode; the trailing space comes from an empty last
// argument.
TEST_F(DiagnosticRunTest, RemoteRunReportsCompletedThenUploads) {
    installScript(0, fillScratch());

    const auto location = run(QStringLiteral("Remote"), true, QStringLiteral("report-9"));

    ASSERT_TRUE(location);
    const std::string archive = archiveIn(remote).string();
    EXPECT_EQ(location->toLocalFile().toStdString(), archive);
    EXPECT_TRUE(readZip(archive).count("VornquistLogs/agent.log"));
    EXPECT_EQ(calls, (std::vector<std::string>{"clientID", "hostname", "timestamp",
                                               "report report-9 completed ",
                                               "upload " + archive + " remote report-9"}));
    EXPECT_TRUE(filesIn(downloads).empty());
}

// An empty report id is passed on unchanged. The report and upload calls still happen, and the
// empty fields show up as doubled and trailing spaces.
TEST_F(DiagnosticRunTest, RemoteRunWithEmptyReportIdStillReportsAndUploads) {
    installScript(0, fillScratch());

    ASSERT_TRUE(run(QStringLiteral("Remote"), true, QString()));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "report  completed ");
    EXPECT_EQ(calls.back(), "upload " + archiveIn(remote).string() + " remote ");
}

// A downloads hook that returns no value ends the run after the info record is written. The
// scratch folder keeps the record, and no archive is left in the temporary folder.
TEST_F(DiagnosticRunTest, NoDownloadsFolderMeansNoArchive) {
    environment.downloadsFolder = [] { return std::optional<std::string>(); };
    installScript(0, fillScratch());

    EXPECT_FALSE(run());
    EXPECT_TRUE(std::filesystem::exists(scratch / "diagnostics_info.json"));
    EXPECT_TRUE(filesIn(temporary).empty());
    EXPECT_EQ(output, "");
}

// A downloads path that does not exist is not created by the run, and the scratch folder is kept.
TEST_F(DiagnosticRunTest, MissingDownloadsFolderMeansNoArchive) {
    std::filesystem::remove(downloads);
    installScript(0, fillScratch());

    EXPECT_FALSE(run());
    EXPECT_FALSE(std::filesystem::exists(downloads));
    EXPECT_TRUE(std::filesystem::exists(scratch / "agent.log"));
    EXPECT_TRUE(filesIn(temporary).empty());
}

} // namespace
