/*
 * Keeps ticks on a fixed grid from creation: created at 0 with a 10 s interval, a late check at 30
 * s fires once and sets the next tick to 40 s.
 */
#include "TimerSchedule.h"

namespace platform {

TimerSchedule::TimerSchedule(TimePoint created, Duration interval)
    : anchor_(created), interval_(interval), next_(created + interval) {}

bool TimerSchedule::fireIfDue(TimePoint now) {
    if (now < next_) {
        return false;
    }
    const auto ticksPassed = (now - anchor_) / interval_;
    next_ = anchor_ + (ticksPassed + 1) * interval_;
    return true;
}

} // namespace platform
