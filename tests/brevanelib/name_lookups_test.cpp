#include "name_lookups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace {

using brevanelib::LookupResult;
using brevanelib::NameLookups;
using Clock = std::chrono::steady_clock;

// Holds every lookup that passes it until released, and numbers the lookups
// in the order they enter.
class Gate {
public:
    explicit Gate(bool held) : held_(held) {}

    // Waits until the gate is open; gives the lookup's number.
    int pass() {
        std::unique_lock lock(mutex_);
        const int number = ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        return number;
    }

    void waitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this, count] { return entered_ >= count; });
    }

    void release() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    int entered() {
        const std::lock_guard lock(mutex_);
        return entered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_;
    int entered_ = 0;
};

// A lookup that passes `gate` and hands its number back as the result's
// systemError, so that a waiter can tell which lookup answered it. The
// helper threads keep the gate alive.
NameLookups::LookUp through(const std::shared_ptr<Gate> &gate) {
    return [gate](const std::string &, const std::string &) {
        return LookupResult{EAI_SYSTEM, gate->pass(), nullptr};
    };
}

// Long enough never to pass while a test runs; a hang shows as a time-out.
Clock::time_point farAway() {
    return Clock::now() + std::chrono::hours(1);
}

// Which lookup answered `pending`, once it has ended.
int answeredBy(const NameLookups::Pending &pending) {
    const auto result = pending.waitUntil(farAway());
    return result ? result->systemError : 0;
}

TEST(NameLookups, ALaterCallWaitsForTheLookupInFlightInsteadOfStartingAnother) {
    const auto gate = std::make_shared<Gate>(true);
    NameLookups lookups(through(gate));

    const auto first = lookups.join("daemon.lan", "5353");
    gate->waitUntilEntered(1);
    const auto second = lookups.join("daemon.lan", "5353");
    // Each caller's own deadline ends its wait, not the lookup.
    EXPECT_FALSE(second.waitUntil(Clock::now()).has_value());
    EXPECT_FALSE(first.waitUntil(Clock::now() + std::chrono::milliseconds(20)).has_value());
    const auto third = lookups.join("daemon.lan", "5353");

    gate->release();
    EXPECT_EQ(answeredBy(first), 1);
    EXPECT_EQ(answeredBy(second), 1);
    EXPECT_EQ(answeredBy(third), 1);
    EXPECT_EQ(gate->entered(), 1);
}

TEST(NameLookups, NothingIsKeptOnceALookupHasEnded) {
    const auto gate = std::make_shared<Gate>(false);
    NameLookups lookups(through(gate));
    EXPECT_EQ(answeredBy(lookups.join("daemon.lan", "5353")), 1);
    EXPECT_EQ(answeredBy(lookups.join("daemon.lan", "5353")), 2);
}

TEST(NameLookups, EachHostAndPortHasALookupOfItsOwn) {
    const auto gate = std::make_shared<Gate>(true);
    NameLookups lookups(through(gate));
    const NameLookups::Pending pending[] = {
        lookups.join("daemon.lan", "5353"),
        lookups.join("daemon.lan", "53"),
        lookups.join("other.lan", "5353"),
    };
    gate->release();
    std::set<int> answers;
    for (const auto &one : pending) {
        answers.insert(answeredBy(one));
    }
    EXPECT_EQ(answers, (std::set<int>{1, 2, 3}));
}

// The table outlives its owner while a helper thread still runs.
TEST(NameLookups, ALookupMayEndAfterItsTableIsGone) {
    const auto gate = std::make_shared<Gate>(true);
    std::optional<NameLookups::Pending> pending;
    {
        NameLookups lookups(through(gate));
        pending = lookups.join("daemon.lan", "5353");
    }
    gate->release();
    EXPECT_EQ(answeredBy(*pending), 1);
}

} // namespace
