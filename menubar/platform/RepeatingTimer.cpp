/*
 * Runs an action on a fixed schedule by rearming a single-shot timer after each wake-up, but only
 * while the run loop serves its default mode; a wake-up during tracking returns without rearming,
 * and defaultModeResumed arms it again.
 */
#include "RepeatingTimer.h"

#include <algorithm>

namespace platform {

RepeatingTimer::RepeatingTimer(TimerSchedule::Duration interval, std::function<void()> action,
                               RunLoop &loop, Now now)
    : loop_(loop), now_(std::move(now)), schedule_(now_(), interval), action_(std::move(action)) {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, &RepeatingTimer::serve);
    connect(&loop_, &RunLoop::defaultModeResumed, this, &RepeatingTimer::arm);
    arm();
}

void RepeatingTimer::arm() {
    if (!loop_.isServingDefaultMode()) {
        return; // defaultModeResumed arms again
    }
    const auto wait = std::max(schedule_.nextFireDate() - now_(), TimerSchedule::Duration::zero());
    // Round up, so a wake-up never comes before the tick is due.
    wakeUp_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void RepeatingTimer::serve() {
    if (!loop_.isServingDefaultMode()) {
        return;
    }
    // An early wake-up fires nothing and just rearms; after a pause, missed ticks collapse into
    // one call.
    if (schedule_.fireIfDue(now_())) {
        action_();
    }
    arm();
}

} // namespace platform
