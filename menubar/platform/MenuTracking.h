// Watches the whole application for pop-ups: while any menu, combo box list
// or other pop-up window of it is on screen, the main run loop tracks it and
// is out of its default mode, so default-mode timers such as the status poll
// wait until the last one has gone.
#pragma once

#include "RunLoop.h"

#include <QObject>

namespace platform {

class MenuTracking : public QObject {
    Q_OBJECT
public:
    // Watches the application's events from now until destroyed. Needs the
    // application object to exist.
    explicit MenuTracking(RunLoop &loop = RunLoop::main());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RunLoop &loop_;
};

} // namespace platform
