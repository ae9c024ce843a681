// The main thread's run loop modes. While a menu is being tracked the loop is
// out of its default mode, and timers registered in the default mode wait.
#pragma once

#include <QObject>
#include <QSet>

namespace platform {

class RunLoop : public QObject {
    Q_OBJECT
public:
    static RunLoop &main();

    bool isServingDefaultMode() const { return tracked_.isEmpty(); }

    // A menu is on screen, or has gone. Each menu counts once however often
    // it says so; the default mode returns when the last one has gone.
    void enterTrackingMode(const void *menu);
    void leaveTrackingMode(const void *menu);

signals:
    // The loop serves its default mode again.
    void defaultModeResumed();

private:
    QSet<const void *> tracked_;
};

} // namespace platform
