// One diagnostic run: the agent's diagnostic script, the diagnostic info
// file, and a zip archive of the scratch folder in the user's Downloads
// folder (or in /tmp for a remote run).
#pragma once

#include "install_folders.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace diagnostic_report {

class ScratchFolder;

// The user's Downloads folder (the XDG user directory), or none.
std::optional<std::string> userDownloadsFolder();

// $TMPDIR, or /tmp when it is not set.
std::string temporaryFolderBase();

// The current time as "yyyy-MM-dd HH-mm-ss zzz" in the user's locale for
// dates and in the time zone the system has now.
QString getCurrentTimestamp();

// Everything a run reaches outside itself. The defaults are the fixed paths
// and this machine's own lookups; the four hooks into the status library, the
// status model and the reporting service are bound by the application
// (DiagnosticRunDefaults.h), which links all three.
struct DiagnosticRunEnvironment {
    // Each ends with a slash; the first that holds the script is used.
    std::vector<std::string> installFolders{common::kInstallFolders.begin(),
                                            common::kInstallFolders.end()};
    std::string scriptName = "Vornquist_debugger.sh";
    std::string shellPath = "/bin/sh";
    // GNU stat's spelling of "the owner's name".
    std::string consoleUserProgram = "/usr/bin/stat";
    std::vector<std::string> consoleUserArguments{"-c", "%U", "/dev/console"};
    std::string scratchFolder = "/tmp/VornquistLogs";
    std::string remoteDestination = "/tmp";
    // Where the private folder for the temporary archive is made.
    std::string temporaryFolder = temporaryFolderBase();
    std::function<std::optional<std::string>()> downloadsFolder = userDownloadsFolder;
    std::function<QString()> timestamp = getCurrentTimestamp;

    // The client identifier as UTF-8 text, asked for anew on each call.
    std::function<std::string()> clientIdentifier;
    // A status model of the run's own, updated once; its host name.
    std::function<QString()> statusHostname;
    // Starts one run-status report and returns at once.
    std::function<void(const QString &reportID, const QString &status, const QString &error)>
        reportStatus;
    // Starts the upload of the archive and returns at once.
    std::function<void(const QUrl &archive, bool isRemoteDiagnostic, const QString &reportID)>
        startUpload;
};

// One whole run in `environment`: the archive's location, or none when the
// run made no archive. In remote mode the "completed" report and the upload
// are started before it returns.
std::optional<QUrl> GenerateDiagnosticReport(const DiagnosticRunEnvironment &environment,
                                             bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID);

// Runs `launchPath` with `arguments`, its standard output and error on one
// pipe that is read to its end, then waits for it.
void executeShellCommand(const std::string &launchPath, const std::vector<std::string> &arguments);

// What the console-user program prints, trimmed of line breaks at both ends;
// none when that is not UTF-8 or the program cannot be started.
std::optional<QString> getUsername(const std::string &program,
                                   const std::vector<std::string> &arguments);

// Writes the info text as diagnostics_info.json into the scratch folder; a
// failure only writes a line.
void createDiagnosticInfoFile(const QString &diagnosticInfoJSONString, const ScratchFolder &folder);

// Packs the scratch folder and moves the archive, named after `timeStamp`,
// into the Downloads folder (remote mode: the remote destination) without
// replacing anything; then deletes the scratch folder. None when no archive
// got there.
std::optional<QUrl> createZip(const QString &timeStamp, bool isRemoteDiagnostic,
                              const ScratchFolder &folder,
                              const DiagnosticRunEnvironment &environment);

// Removes the scratch folder with its contents; a failure only writes a line.
void deleteLogsFolder(const ScratchFolder &folder);

} // namespace diagnostic_report
