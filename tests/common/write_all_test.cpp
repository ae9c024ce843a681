// Writing a whole buffer: interrupted and partial writes go on, a failing one
// is said.
#include "unique_fd.h"
#include "write_all.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace {

using common::UniqueFd;
using common::writeAll;

std::atomic<int> interruptions = 0;

// SIGUSR1 interrupts a blocked write() instead of restarting it.
class InterruptingSignal : public testing::Test {
protected:
    void SetUp() override {
        struct sigaction count {};
        count.sa_handler = [](int) { ++interruptions; };
        ::sigemptyset(&count.sa_mask);
        count.sa_flags = 0; // no SA_RESTART
        ASSERT_EQ(::sigaction(SIGUSR1, &count, &saved_), 0);
    }
    void TearDown() override { ::sigaction(SIGUSR1, &saved_, nullptr); }

private:
    struct sigaction saved_ {};
};

TEST_F(InterruptingSignal, EveryByteArrivesThroughInterruptedAndPartialWrites) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    // The smallest pipe the kernel allows, filled up, so that the writer
    // blocks at once and then moves a few kilobytes at a time.
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096);
    ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
    std::size_t filler = 0;
    while (::write(writeEnd.get(), "f", 1) == 1) {
        ++filler;
    }
    ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, 0), 0);

    std::string bytes(std::size_t{64} * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    interruptions = 0;
    const pthread_t writer = ::pthread_self();
    std::string received;
    std::thread reader([&] {
        char buffer[512];
        for (;;) {
            // The writer is blocked on the full pipe when the signal comes.
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    const bool written = writeAll(writeEnd.get(), bytes);
    writeEnd.reset();
    reader.join();

    EXPECT_TRUE(written);
    EXPECT_GT(interruptions, 0);
    // Compared whole, a mismatch would print 68 kilobytes.
    EXPECT_TRUE(received == std::string(filler, 'f') + bytes)
        << "bytes lost, doubled or out of order: " << received.size() << " of "
        << filler + bytes.size() << " arrived";
}

TEST(WriteAll, FailingWriteIsFalseWithErrno) {
    UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full) << "no /dev/full";
    errno = 0;
    EXPECT_FALSE(writeAll(full.get(), "x"));
    EXPECT_EQ(errno, ENOSPC);
    // Nothing to write is done at once, whatever the descriptor.
    EXPECT_TRUE(writeAll(-1, ""));
}

} // namespace
