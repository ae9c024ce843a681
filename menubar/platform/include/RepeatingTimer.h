// A repeating timer in the main run loop's default mode: it follows a
// TimerSchedule and does not fire while the loop tracks a menu; a tick that
// fell due meanwhile fires once when the loop returns to its default mode.
#pragma once

#include "RunLoop.h"
#include "TimerSchedule.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {

class RepeatingTimer : public QObject {
    Q_OBJECT
public:
    using Now = std::function<TimerSchedule::TimePoint()>;

    // Starts at once; the first tick comes one interval from now.
    RepeatingTimer(TimerSchedule::Duration interval, std::function<void()> action,
                   RunLoop &loop = RunLoop::main(), Now now = &TimerSchedule::Clock::now);

    TimerSchedule::TimePoint nextFireDate() const { return schedule_.nextFireDate(); }

    // The loop serves the timer: it fires when a tick is due and the loop is
    // in its default mode. A Qt timer calls this when the next tick falls due.
    void serve();

private:
    void arm();

    RunLoop &loop_;
    Now now_;
    TimerSchedule schedule_;
    std::function<void()> action_;
    QTimer wakeUp_;
};

} // namespace platform
