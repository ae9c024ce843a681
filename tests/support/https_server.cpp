/*
 * Drives an external Python HTTPS server and openssl through posix_spawn, exchanging everything
 * with them through files. The constructor writes the rules as JSON into a folder of its own,
 * starts the script, and polls until the script writes its port file. The script then leaves one
 * JSON metadata file and one body file per request, and requests reads these back sorted by name.
 * waitUntil repeats that reading until a condition holds or time runs out, and the destructor
 * stops the process with SIGTERM and reaps it.
 */
#include "https_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace testsupport {

namespace {

// These are fixed absolute paths because spawn does not search PATH. requireProgram checks each
// one before use.
constexpr const char *python = "/usr/bin/python3";
constexpr const char *openssl = "/usr/bin/openssl";

// Returns an empty string when the file cannot be opened, since no stream error is checked here.
std::string readWhole(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Checked after the write, so a failed open also ends up here and throws.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void requireProgram(const char *path, const char *package) {
    if (::access(path, X_OK) != 0) {
        throw std::runtime_error(std::string("this test needs ") + path + " (Debian package " +
                                 package + "; scripts/setup.sh installs it)");
    }
}

// Starts `argv` with standard output and error going to `log`; returns its pid.
pid_t spawn(const std::vector<std::string> &argv, const std::filesystem::path &log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is appended, so an existing log keeps its earlier text.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Order matters: stdout must already be open on the log before dup2 copies it onto stderr.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // stdin comes from /dev/null, so the child reads end of file rather than the test's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv) {
        // posix_spawn takes a non-const array. These pointers point into argv, which must outlive
        // the call.
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // args[0] is used as a path, not searched for in PATH. The child inherits this process's
    // environment.
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, so only the program name goes
    // into the message.
    if (failed != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return pid;
}

void run(const std::vector<std::string> &argv, const std::filesystem::path &log) {
    const pid_t pid = spawn(argv, log);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Both a death by signal and a nonzero exit throw, with the log attached. argv[1] is read
    // here, so callers pass at least two arguments.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + readWhole(log));
    }
}

// The server writes names and values as ISO 8859-1, so every byte goes out as
// it is given.
QJsonArray headerArray(const HeaderList &headers) {
    QJsonArray array;
    for (const auto &[name, value] : headers) {
        // Each header becomes a two-element JSON array. This keeps the order and any repeated
        // names, which a JSON object would merge.
        array.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    }
    return array;
}

} // namespace

HeaderList manyHeaderFields(int count) {
    HeaderList fields;
    for (int index = 0; index < count; ++index) {
        fields.emplace_back(manyHeaderName(index), std::string(56, 'v'));
    }
    return fields;
}

std::string manyHeaderName(int index) {
    char name[32];
    // %05d pads the index to five digits, so index 7 gives "X-Line-00007".
    std::snprintf(name, sizeof name, "X-Line-%05d", index);
    return name;
}

TestCertificates TestCertificates::make(const std::filesystem::path &folder,
                                        const std::string &names) {
    requireProgram(openssl, "openssl");
    std::filesystem::create_directories(folder);
    // The script receives the folder and the names. Its output goes to openssl.log, which run
    // includes in the error if the script fails.
    run({"/bin/sh", QUILLMOOR_MAKE_TEST_CERTIFICATES, folder.string(), names},
        folder / "openssl.log");
    return TestCertificates{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
}

std::optional<std::string> RecordedRequest::header(const std::string &name) const {
    for (const auto &[field, value] : headers) {
        // The first match wins, and the comparison ignores letter case.
        if (::strcasecmp(field.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// The folder name joins the pid and a steady-clock count, so servers started by different
// processes or at different moments get separate folders.
HttpsServer::HttpsServer(const TestCertificates &certificates, const std::vector<ServerRule> &rules)
    : folder_(certificates.server.parent_path() /
              ("server-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    requireProgram(python, "python3");
    std::filesystem::create_directories(folder_ / "requests");

    QJsonArray ruleArray;
    for (const ServerRule &rule : rules) {
        // The body is sent as hex so that any bytes survive inside JSON text.
        QJsonObject object{
            {"status", rule.status},
            {"headers", headerArray(rule.headers)},
            {"body_hex", QString::fromLatin1(QByteArray::fromStdString(rule.body).toHex())},
            {"close", rule.close},
            {"hang", rule.hang}};
        // Optional keys are written only when set on the rule.
        if (!rule.trailers.empty()) {
            object.insert("trailers", headerArray(rule.trailers));
        }
        if (rule.cutAfter) {
            object.insert("cut_after", static_cast<qint64>(*rule.cutAfter));
        }
        if (!rule.method.empty()) {
            object.insert("method", QString::fromStdString(rule.method));
        }
        if (!rule.pathPrefix.empty()) {
            object.insert("path", QString::fromStdString(rule.pathPrefix));
        }
        ruleArray.append(object);
    }
    writeWhole(folder_ / "rules.json",
               QJsonDocument(QJsonObject{{"rules", ruleArray}}).toJson().toStdString());

    const std::filesystem::path portFile = folder_ / "port";
    pid_ = spawn({python, QUILLMOOR_HTTPS_SERVER_SCRIPT, "--cert", certificates.server.string(),
                  "--key", certificates.serverKey.string(), "--rules",
                  (folder_ / "rules.json").string(), "--record-dir",
                  (folder_ / "requests").string(), "--port-file", portFile.string()},
                 folder_ / "server.log");
    // Polls every 10 ms for up to 20 seconds. The port file appearing is taken as the sign that
    // the server listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(portFile)) {
        int status = 0;
        // WNOHANG makes this a check rather than a wait. If the script has already exited, its log
        // goes into the error.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the test server ended: " + readWhole(folder_ / "server.log"));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the test server did not start in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // stoi reads the leading number and stops at any trailing newline.
    port_ = std::stoi(readWhole(portFile));
}

HttpsServer::~HttpsServer() {
    // pid_ stays -1 if the script was never started. Otherwise SIGTERM followed by a blocking
    // waitpid reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string HttpsServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> HttpsServer::requests() const {
    std::vector<std::filesystem::path> records;
    // Only .json files are collected; each matching .body file is found from its name.
    for (const auto &entry : std::filesystem::directory_iterator(folder_ / "requests")) {
        if (entry.path().extension() == ".json") {
            records.push_back(entry.path());
        }
    }
    // Ordered by file name; the arrival order reported rests on how the script names its files.
    std::sort(records.begin(), records.end());
    std::vector<RecordedRequest> requests;
    for (const auto &record : records) {
        const QJsonObject meta =
            QJsonDocument::fromJson(QByteArray::fromStdString(readWhole(record))).object();
        RecordedRequest request;
        request.method = meta.value("method").toString().toStdString();
        // The server sees the target as ISO 8859-1 text; this gives its bytes back.
        request.target = meta.value("target").toString().toLatin1().toStdString();
        for (const auto field : meta.value("headers").toArray()) {
            const QJsonArray pair = field.toArray();
            // Values go back through toLatin1, like the target, so their raw bytes survive. Names
            // are converted as UTF-8.
            request.headers.emplace_back(pair.at(0).toString().toStdString(),
                                         pair.at(1).toString().toLatin1().toStdString());
        }
        std::filesystem::path body = record;
        body.replace_extension(".body");
        // A missing body file reads as an empty body.
        request.body = readWhole(body);
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<RecordedRequest> HttpsServer::waitForRequests(std::size_t count, double seconds) const {
    return waitUntil([count](const auto &found) { return found.size() >= count; }, seconds);
}

std::vector<RecordedRequest>
HttpsServer::waitUntil(const std::function<bool(const std::vector<RecordedRequest> &)> &done,
                       double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Reads once before waiting, so a condition that already holds returns at once. After the
    // deadline, the last reading is returned whether or not done holds.
    std::vector<RecordedRequest> found = requests();
    while (!done(found) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = requests();
    }
    return found;
}

} // namespace testsupport
