// The exported functions called from many threads at once (the sanitizer
// build runs this too).
#include "brevanelib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ExportedFunctions, ManyThreadsAtOnceEachGetACompleteRecordOfTheirOwn) {
    constexpr int kThreads = 16;
    std::vector<std::string> records(kThreads);
    std::vector<std::string> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot of records and ids, so the vectors need no lock.
        // Each block is copied into a string before it is freed.
        threads.emplace_back([&, i] {
            char *status = trayIconStatus();
            char *id = clientID();
            records[i] = status;
            ids[i] = id;
            std::free(status);
            std::free(id);
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    // Every record must be a whole JSON object that holds its last member. Every thread must see
    // the same client ID as the first thread.
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(records[i].starts_with("{\"error\":\"")) << records[i];
        EXPECT_TRUE(records[i].ends_with("}")) << records[i];
        EXPECT_NE(records[i].find("\"allowSharingDiagnostics\":"), std::string::npos);
        EXPECT_EQ(ids[i], ids[0]);
    }
}

} // namespace
