// A 10-second repeating timer whose clock the test steps; the Qt timer
// underneath only wakes it up.
#pragma once

#include "RepeatingTimer.h"

#include <QCoreApplication>
#include <QTest>

struct SteppedTimer {
    using TimePoint = platform::TimerSchedule::TimePoint;

    explicit SteppedTimer(platform::RunLoop &loop)
        : timer(
              std::chrono::seconds(10), [this] { ++ticks; }, loop, [this] { return now; }) {}

    // Moves the clock; the loop then serves the timer, as its Qt timer would
    // when the time came, and handles whatever is posted.
    void advance(std::chrono::seconds by) {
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

    const TimePoint start = TimePoint{} + std::chrono::seconds(500);
    TimePoint now = start;
    int ticks = 0;
    platform::RepeatingTimer timer;
};
