#include "RepeatingTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::RepeatingTimer;
using platform::RunLoop;
using platform::TimerSchedule;

// A run loop of the test's own and a clock that the test steps; the Qt timer
// underneath only wakes the timer up.
class RepeatingTimerTest : public testing::Test {
protected:
    TimerSchedule::TimePoint now = TimerSchedule::TimePoint{} + 500s;
    RunLoop loop;
    int menu = 0; // stands for a menu on screen
    int ticks = 0;

    std::unique_ptr<RepeatingTimer> makeTimer() {
        return std::make_unique<RepeatingTimer>(
            10s, [this] { ++ticks; }, loop, [this] { return now; });
    }

    // Moves the clock; the loop then serves the timer, as its Qt timer would
    // when the time came, and handles whatever is posted.
    void advance(RepeatingTimer &timer, std::chrono::seconds by) {
        now += by;
        timer.serve();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

TEST_F(RepeatingTimerTest, NoTickWhileTrackingAMenuAndOneRightAfterIt) {
    auto timer = makeTimer();
    advance(*timer, 5s);
    EXPECT_EQ(ticks, 0);

    loop.enterTrackingMode(&menu); // the menu opens at 5 s ...
    for (int i = 0; i < 3; ++i) {
        advance(*timer, 10s); // ... and stays open until 35 s
    }
    EXPECT_EQ(ticks, 0);

    loop.leaveTrackingMode(&menu); // closing posts the due tick at once
    settle();
    EXPECT_EQ(ticks, 1) << "the missed ticks at 10, 20 and 30 s fire once, not three times";
    EXPECT_EQ(timer->nextFireDate(), TimerSchedule::TimePoint{} + 500s + 40s);

    advance(*timer, 4s);
    EXPECT_EQ(ticks, 1);
    advance(*timer, 1s); // 40 s: back on the schedule counted from creation
    EXPECT_EQ(ticks, 2);
}

TEST_F(RepeatingTimerTest, DefaultModeReturnsWhenTheLastMenuHasGone) {
    auto timer = makeTimer();
    int submenu = 0;
    loop.enterTrackingMode(&menu);
    loop.enterTrackingMode(&menu); // said twice, counts once
    loop.enterTrackingMode(&submenu);
    advance(*timer, 12s);
    loop.leaveTrackingMode(&submenu);
    settle();
    EXPECT_EQ(ticks, 0) << "the menu is still open";
    loop.leaveTrackingMode(&menu);
    settle();
    EXPECT_EQ(ticks, 1);
    loop.leaveTrackingMode(&menu); // a stray second close changes nothing
    advance(*timer, 0s);
    EXPECT_EQ(ticks, 1);
}

TEST_F(RepeatingTimerTest, TicksWithARealClockUntilDestroyed) {
    int realTicks = 0;
    auto timer = std::make_unique<RepeatingTimer>(
        20ms, [&] { ++realTicks; }, loop);
    QDeadlineTimer deadline(5000);
    while (realTicks < 3 && !deadline.hasExpired()) {
        QTest::qWait(10);
    }
    EXPECT_GE(realTicks, 3);
    timer.reset();
    const int atReset = realTicks;
    QTest::qWait(100);
    EXPECT_EQ(realTicks, atReset);
}

} // namespace
