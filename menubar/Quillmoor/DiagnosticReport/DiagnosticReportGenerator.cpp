/*
 * Runs one diagnostic collection. GenerateDiagnosticReport finds the collection script and runs it
 * through the shell, builds the info record (the username from a console-user program, otherwise
 * "root") and opens the scratch folder. It then writes diagnostics_info.json into that folder and
 * packs the folder into a zip inside a private temporary folder. The zip is moved, never replacing
 * anything, to the remote destination or the Downloads folder under a name that carries the run
 * timestamp. The scratch folder is emptied only after that move succeeds. Each step that fails
 * returns nullopt, and DiagnosticRunEnvironment supplies every path, identifier and callback.
 */
#include "DiagnosticReportGenerator.h"

#include "ArchiveMove.h"
#include "ChildProcess.h"
#include "DiagnosticInfoJson.h"
#include "FolderArchive.h"
#include "RunTimestamp.h"
#include "ScratchFolder.h"
#include "StandardOutput.h"
#include "Utf8Text.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <unicode/calendar.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace diagnostic_report {

namespace {

constexpr char kInfoFileName[] = "diagnostics_info.json";
// The leading slash joins the prefix straight onto the destination folder, for example folder +
// "/vornquist-logfiles-" + timestamp + ".zip".
constexpr char kArchivePrefix[] = "/vornquist-logfiles-";

std::optional<std::string> findScript(const DiagnosticRunEnvironment &environment) {
    // Folders are tried in order and the first existing path wins; the folder string is joined to
    // the script name with no separator added.
    for (const std::string &folder : environment.installFolders) {
        // Only existence counts: a folder or an unreadable file of that name is
        // found too, and a link counts by what it points to.
        const std::string path = folder + environment.scriptName;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

bool isNewline(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString trimNewlines(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only leading and trailing line breaks go; for example "alice\r\n" becomes "alice", while a
    // break inside the text stays.
    while (begin < end && isNewline(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && isNewline(text.at(end - 1).unicode())) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Names that others chose may hold line breaks; every control character
// shows as '?', so that the line stays one line.
std::string leftOutLine(const std::vector<std::string> &entries) {
    std::string line = "Left out of the archive, owned by another user: ";
    // Entries are joined with ", "; for example {"a", "b/"} ends the line with "a, b/".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            line += ", ";
        }
        for (const char c : text::repairUtf8(entries[i])) {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes 0x00 to 0x1F and 0x7F become '?'; bytes from 0x80 up are kept, so multi-byte
            // UTF-8 characters survive.
            line += byte < 0x20 || byte == 0x7F ? '?' : c;
        }
    }
    return line;
}

void reportStartFailure(const common::Failure &failure) {
    text::printLine("Unable to start " + failure.description);
}

// A private folder for the temporary archive, removed with what is in it.
class PrivateTemporaryFolder {
public:
    explicit PrivateTemporaryFolder(const std::string &base) {
        // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700; on failure
        // path_ stays empty and made() is false.
        std::string pattern = base + "/quillmoor-archive-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~PrivateTemporaryFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            // Errors are ignored here; after a successful move, archive.zip has already left, so
            // usually only the folder itself is removed.
            std::filesystem::remove_all(path_, ignored);
        }
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder &) = delete;
    PrivateTemporaryFolder &operator=(const PrivateTemporaryFolder &) = delete;

    bool made() const { return !path_.empty(); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace

std::optional<std::string> userDownloadsFolder() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a Downloads location a local run cannot place its archive, and createZip gives up.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // Converted to the local file name encoding, the form the POSIX calls in the move expect.
    return QFile::encodeName(path).toStdString();
}

std::string temporaryFolderBase() {
    const char *base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR both give /tmp.
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

QString getCurrentTimestamp() {
    return runTimestampAt(icu::Calendar::getNow());
}

void executeShellCommand(const std::string &launchPath, const std::vector<std::string> &arguments) {
    // The output is discarded and the script's exit status is not looked at; only a failure to
    // start it is printed.
    const auto run =
        runChild(launchPath, arguments, ChildOutput::StandardOutputAndError, /*keepOutput=*/false);
    if (!run) {
        reportStartFailure(run.failure());
    }
}

std::optional<QString> getUsername(const std::string &program,
                                   const std::vector<std::string> &arguments) {
    // Only standard output is read, so the program's error messages go to our standard error and
    // never into the name.
    const auto output =
        runChild(program, arguments, ChildOutput::StandardOutputOnly, /*keepOutput=*/true);
    if (!output) {
        reportStartFailure(output.failure());
        return std::nullopt;
    }
    // Strict: any ill-formed sequence makes the whole output unusable. A
    // leading byte-order mark is kept as a character, like any other.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QString text =
        decoder.decode(QByteArrayView(output->data(), static_cast<qsizetype>(output->size())));
    // Gives nullopt, and the caller falls back to "root".
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return trimNewlines(text);
}

void createDiagnosticInfoFile(const QString &diagnosticInfoJSONString,
                              const ScratchFolder &folder) {
    const QByteArray bytes = diagnosticInfoJSONString.toUtf8();
    const auto written = folder.writeFile(
        kInfoFileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // A failed write is only printed; the run goes on and the archive is made without the info
    // file.
    if (!written) {
        text::printLine("Unable to save diagnostics_info.json file: " +
                        written.failure().description);
    }
}

void deleteLogsFolder(const ScratchFolder &folder) {
    const auto removed = folder.removeAll();
    if (!removed) {
        text::printLine("Unable to delete VornquistLogs folder: " + std::string(" ") +
                        removed.failure().description);
    }
}

std::optional<QUrl> createZip(const QString &timeStamp, bool isRemoteDiagnostic,
                              const ScratchFolder &folder,
                              const DiagnosticRunEnvironment &environment) {
    // Any state other than Usable packs nothing.
    if (folder.state() != ScratchFolder::State::Usable) {
        return std::nullopt;
    }
    PrivateTemporaryFolder temporary(environment.temporaryFolder);
    if (!temporary.made()) {
        return std::nullopt;
    }
    // The archive is written first in the fresh private folder, where archive.zip cannot already
    // exist, so packFolder's exclusive create succeeds.
    const std::string temporaryArchive = temporary.path() + "/archive.zip";
    // The archive's top entry is the scratch folder's last path component, for example
    // "VornquistLogs" for "/var/tmp/VornquistLogs".
    const std::string topLevelName = std::filesystem::path(folder.path()).filename().string();
    const auto leftOut =
        packFolder(folder.fd(), topLevelName, temporaryArchive, kArchiveCompressionLevel);
    if (!leftOut) {
        return std::nullopt;
    }
    if (!leftOut->empty()) {
        // Entries left out are reported on one line and do not stop the run.
        text::printLine(leftOutLine(*leftOut));
    }

    std::optional<std::string> destinationFolder;
    if (isRemoteDiagnostic) {
        destinationFolder = environment.remoteDestination;
    } else {
        // downloadsFolder is called only for local runs.
        destinationFolder = environment.downloadsFolder();
    }
    if (!destinationFolder) {
        return std::nullopt;
    }
    const std::string destination =
        *destinationFolder + kArchivePrefix + timeStamp.toStdString() + ".zip";
    // An archive already at that name, for example from a second run with the same timestamp,
    // fails the move instead of being overwritten.
    if (!moveWithoutReplacing(temporaryArchive, destination)) {
        return std::nullopt;
    }
    // The collected logs are removed only once the archive is at its destination.
    deleteLogsFolder(folder);
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(destination)));
}

std::optional<QUrl> GenerateDiagnosticReport(const DiagnosticRunEnvironment &environment,
                                             bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID) {
    const auto script = findScript(environment);
    if (!script) {
        // Without a script nothing runs and no record is written.
        return std::nullopt;
    }
    executeShellCommand(environment.shellPath, {*script});

    DiagnosticInfo info;
    info.reason = reason;
    info.clientId = QString::fromStdString(environment.clientIdentifier());
    info.hostname = environment.statusHostname();
    info.username = getUsername(environment.consoleUserProgram, environment.consoleUserArguments)
                        .value_or(QStringLiteral("root"));
    info.timestamp = environment.timestamp();
    const QString infoText = QString::fromStdString(serializeDiagnosticInfo(info));

    const ScratchFolder folder = ScratchFolder::open(environment.scratchFolder);
    // Only an Unsafe folder stops here; other unusable states still reach createZip, which then
    // gives nullopt.
    if (folder.state() == ScratchFolder::State::Unsafe) {
        text::printLine(folder.problem());
        return std::nullopt;
    }
    createDiagnosticInfoFile(infoText, folder);
    // The same timestamp goes into the record and the archive name, so the two match.
    auto archive = createZip(info.timestamp, isRemoteDiagnostic, folder, environment);
    if (!archive) {
        return std::nullopt;
    }
    if (isRemoteDiagnostic) {
        // The status is reported as completed, with an empty third value, before the upload
        // starts.
        environment.reportStatus(reportID, QStringLiteral("completed"), QString());
        environment.startUpload(*archive, true, reportID);
    }
    return archive;
}

} // namespace diagnostic_report
