#include "RepeatingTimer.h"
#include "stepped_timer.h"

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::RepeatingTimer;
using platform::RunLoop;

// A run loop of the test's own, with a timer in it whose clock the test steps.
class RepeatingTimerTest : public testing::Test {
protected:
    RunLoop loop;
    int menu = 0; // stands for a menu on screen
    SteppedTimer stepped{loop};
};

TEST_F(RepeatingTimerTest, NoTickWhileTrackingAMenuAndOneRightAfterIt) {
    stepped.advance(5s);
    EXPECT_EQ(stepped.ticks, 0);

    loop.enterTrackingMode(&menu); // the menu opens at 5 s ...
    for (int i = 0; i < 3; ++i) {
        stepped.advance(10s); // ... and stays open until 35 s
    }
    EXPECT_EQ(stepped.ticks, 0);

    loop.leaveTrackingMode(&menu); // closing posts the due tick at once
    SteppedTimer::settle();
    EXPECT_EQ(stepped.ticks, 1) << "the missed ticks at 10, 20 and 30 s fire once, not three times";
    EXPECT_EQ(stepped.timer.nextFireDate(), stepped.start + 40s);

    stepped.advance(4s);
    EXPECT_EQ(stepped.ticks, 1);
    stepped.advance(1s); // 40 s: back on the schedule counted from creation
    EXPECT_EQ(stepped.ticks, 2);
}

TEST_F(RepeatingTimerTest, DefaultModeReturnsWhenTheLastMenuHasGone) {
    int submenu = 0;
    loop.enterTrackingMode(&menu);
    loop.enterTrackingMode(&menu); // said twice, counts once
    loop.enterTrackingMode(&submenu);
    stepped.advance(12s);
    loop.leaveTrackingMode(&submenu);
    SteppedTimer::settle();
    EXPECT_EQ(stepped.ticks, 0) << "the menu is still open";
    loop.leaveTrackingMode(&menu);
    SteppedTimer::settle();
    EXPECT_EQ(stepped.ticks, 1);
    loop.leaveTrackingMode(&menu); // a stray second close changes nothing
    stepped.advance(0s);
    EXPECT_EQ(stepped.ticks, 1);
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
