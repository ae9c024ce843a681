// The upload's tests against the local HTTPS server: a printer that keeps
// what it is given, a stand-in for the status library's clientID(), and a
// reporting service made of them.
#pragma once

#include "ReportingService.h"
#include "Utf8Text.h"
#include "network_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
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

class UploadTest : public NetworkTest {
protected:
    // The client stops first: its completions print and ask for the client
    // identifier.
    ~UploadTest() override { client_.shutDown(); }

    diagnostic_upload::ReportingService service(const std::string &baseUrl) {
        return diagnostic_upload::ReportingService{baseUrl, clientId_.source(), printer_.printer(),
                                                   &client_};
    }

    RecordingPrinter printer_;
    FakeClientId clientId_;
};

} // namespace testsupport
