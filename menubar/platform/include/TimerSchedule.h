// When a repeating timer of the main run loop fires: on a fixed schedule
// counted from the timer's creation, once when it is served late, never
// making up missed ticks one by one.
#pragma once

#include <chrono>

namespace platform {

class TimerSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = Clock::duration;

    // The first tick falls one interval after `created`.
    TimerSchedule(TimePoint created, Duration interval);

    TimePoint nextFireDate() const { return next_; }

    // The loop serves the timer at `now`. True when the timer fires; the next
    // fire date is then the first tick of the schedule after `now`.
    bool fireIfDue(TimePoint now);

private:
    TimePoint anchor_;
    Duration interval_;
    TimePoint next_;
};

} // namespace platform
