// Shared pieces of the tests that talk to the local HTTPS server: a client
// that trusts the test authority, a printer that keeps what it is given, and
// a stand-in for the status library's clientID().
#pragma once

#include "HttpClient.h"
#include "ReportingService.h"
#include "Utf8Text.h"
#include "https_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Keeps every line it is given, a response body as its repaired text.
class RecordingPrinter {
public:
    diagnostic_upload::Printer printer() {
        return diagnostic_upload::Printer{
            [this](std::string_view text) { print(text); },
            [this](std::string_view bytes) { print(text::repairUtf8(bytes)); }};
    }

    void print(std::string_view text) {
        {
            std::lock_guard lock(mutex_);
            texts_.emplace_back(text);
            threads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    }

    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

    // Waits up to ten seconds until `count` texts have been printed.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return texts_.size() >= count; });
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    std::vector<std::thread::id> threads_;
};

// Hands out `value` the way clientID() does and counts the calls.
class FakeClientId {
public:
    std::string value;
    std::atomic<int> calls = 0;

    std::function<char *()> source() {
        return [this] {
            ++calls;
            char *block = static_cast<char *>(std::malloc(value.size() + 1));
            std::memcpy(block, value.c_str(), value.size() + 1);
            return block;
        };
    }
};

// The name of the field that manyHeaderFields puts at `index`.
inline std::string manyHeaderName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "X-Line-%05d", index);
    return name;
}

// `count` header fields, each one line of 72 bytes.
inline HeaderList manyHeaderFields(int count) {
    HeaderList fields;
    for (int index = 0; index < count; ++index) {
        fields.emplace_back(manyHeaderName(index), std::string(56, 'v'));
    }
    return fields;
}

// A temporary folder with test certificates and an HTTP client that trusts
// their authority.
class NetworkTest : public testing::Test {
protected:
    NetworkTest() : certificates_(TestCertificates::make(folder_ / "pki")) {
        client_.setTrustedAuthorities(certificates_.authority);
    }

    diagnostic_upload::ReportingService service(const std::string &baseUrl) {
        return diagnostic_upload::ReportingService{baseUrl, clientId_.source(), printer_.printer(),
                                                   &client_};
    }

    TempDir folder_;
    TestCertificates certificates_;
    RecordingPrinter printer_;
    FakeClientId clientId_;
    // Last, so that it stops before what its completions use goes away.
    network::HttpClient client_;
};

} // namespace testsupport
