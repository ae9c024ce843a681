/*
 * Builds a DiagnosticRunEnvironment whose folders all lie inside the test's temporary dir. Each of
 * its hooks appends a short line to calls, so tests can check which hooks ran, in what order and
 * with what arguments. run() calls GenerateDiagnosticReport and stores everything it writes to
 * standard output in output. The scratch folder is never created here; a test script makes it, for
 * example with the lines from fillScratch.
 */
#include "run_fixture.h"

#include "stdout_capture.h"

#include <algorithm>

DiagnosticRunTest::DiagnosticRunTest() {
    installs[0] = dir / "agent";
    installs[1] = dir / "brevane";
    scratch = dir / "VornquistLogs";
    downloads = dir / "Downloads";
    remote = dir / "remote";
    temporary = dir / "private";
    consoleUser = dir / "console-user";
    // scratch is left out, so it exists only if the installed script creates it.
    for (const auto &folder : {installs[0], installs[1], downloads, remote, temporary}) {
        std::filesystem::create_directories(folder);
    }
    testsupport::writeFile(consoleUser, "tester\n");

    environment.installFolders = {installs[0].string() + "/", installs[1].string() + "/"};
    // /bin/cat with the consoleUser file as its argument prints "tester\n" as the console user.
    environment.consoleUserProgram = "/bin/cat";
    environment.consoleUserArguments = {consoleUser.string()};
    environment.scratchFolder = scratch.string();
    environment.remoteDestination = remote.string();
    environment.temporaryFolder = temporary.string();
    // Each hook records its name before returning a fixed value: the downloads folder, the
    // fixture's timestamp, "client-7" or "host.example".
    environment.downloadsFolder = [this]() -> std::optional<std::string> {
        calls.emplace_back("downloads");
        return downloads.string();
    };
    environment.timestamp = [this] {
        calls.emplace_back("timestamp");
        return timestamp;
    };
    environment.clientIdentifier = [this] {
        calls.emplace_back("clientID");
        return std::string("client-7");
    };
    environment.statusHostname = [this] {
        calls.emplace_back("hostname");
        return QStringLiteral("host.example");
    };
    environment.reportStatus = [this](const QString &id, const QString &status,
                                      const QString &error) {
        // Recorded as "report <id> <status> <error>"; an empty error leaves a trailing space.
        calls.push_back("report " + id.toStdString() + " " + status.toStdString() + " " +
                        error.toStdString());
    };
    // Recorded as "upload <local path> remote|local <id>", using the archive URL as a local file
    // path.
    environment.startUpload = [this](const QUrl &archive, bool isRemote, const QString &id) {
        calls.push_back("upload " + archive.toLocalFile().toStdString() + " " +
                        (isRemote ? "remote" : "local") + " " + id.toStdString());
    };
}

void DiagnosticRunTest::installScript(int folder, const std::string &body) {
    testsupport::writeFile(installs[folder] / "Vornquist_debugger.sh", body);
}

std::string DiagnosticRunTest::fillScratch(const std::string &text) const {
    // text goes unescaped inside single quotes, so it must not contain a quote. With the default
    // it yields "mkdir -p '<scratch>'", then "printf '%s' 'agent log' > '<scratch>'/agent.log".
    return "mkdir -p " + scratchWord() + "\nprintf '%s' '" + text + "' > " + scratchWord() +
           "/agent.log\n";
}

std::optional<QUrl> DiagnosticRunTest::run(const QString &reason, bool isRemote,
                                           const QString &reportID) {
    // The capture starts before the call and finishes after it, so it holds all of the generator's
    // standard output.
    StdoutCapture capture;
    auto result =
        diagnostic_report::GenerateDiagnosticReport(environment, isRemote, reason, reportID);
    output = capture.finish();
    return result;
}

std::filesystem::path DiagnosticRunTest::archiveIn(const std::filesystem::path &folder) const {
    // With the default timestamp this is "vornquist-logfiles-2024-01-02 03-04-05 UTC.zip" in
    // folder.
    return folder / ("vornquist-logfiles-" + timestamp.toStdString() + ".zip");
}

std::vector<std::string> DiagnosticRunTest::filesIn(const std::filesystem::path &folder) const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
