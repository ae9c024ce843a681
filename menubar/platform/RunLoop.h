// The main thread's run loop modes. While a menu is being tracked the loop is
// out of its default mode, and timers registered in the default mode wait.
#pragma once

#include <QObject>

namespace platform {

class RunLoop : public QObject {
    Q_OBJECT
public:
    static RunLoop &main();

    bool isServingDefaultMode() const { return trackingDepth_ == 0; }

    // Menus call these when they open and close; they nest.
    void enterTrackingMode();
    void leaveTrackingMode();

signals:
    // The loop serves its default mode again.
    void defaultModeResumed();

private:
    int trackingDepth_ = 0;
};

} // namespace platform
