#include "TimerSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::TimerSchedule;

struct ServeCase {
    const char *name;
    std::vector<int> serveAtSeconds; // when the loop serves the timer
    std::vector<int> firedAtSeconds; // which of those serves fire it
    int nextFireDateSeconds;         // after the last serve
};

void PrintTo(const ServeCase &c, std::ostream *os) {
    *os << c.name;
}

class TimerScheduleTest : public testing::TestWithParam<ServeCase> {};

TEST_P(TimerScheduleTest, FiresOnTheAnchoredScheduleAndNeverMakesUpMissedTicks) {
    const auto start = TimerSchedule::TimePoint{} + 1000s;
    TimerSchedule schedule(start, 10s);
    std::vector<int> fired;
    for (int at : GetParam().serveAtSeconds) {
        if (schedule.fireIfDue(start + std::chrono::seconds(at))) {
            fired.push_back(at);
        }
    }
    EXPECT_EQ(fired, GetParam().firedAtSeconds);
    EXPECT_EQ(schedule.nextFireDate(),
              start + std::chrono::seconds(GetParam().nextFireDateSeconds));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerScheduleTest,
    testing::Values(
        ServeCase{"FirstTickOneIntervalAfterCreation", {0, 9, 10}, {10}, 20},
        ServeCase{"OnTime", {10, 20, 30}, {10, 20, 30}, 40},
        // A menu held open from 5 s to 35 s: one tick on closing, then back on schedule.
        ServeCase{"ServedLateOnceAfterMenu", {35, 39, 40}, {35, 40}, 50},
        ServeCase{"LateServeAtExactTick", {30, 30}, {30}, 40},
        ServeCase{"LongBusyMainThread", {125}, {125}, 130},
        ServeCase{"EarlyWakeUpDoesNotFire", {10, 19}, {10}, 20}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
