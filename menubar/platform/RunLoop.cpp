/*
 * Keeps the pointers of open menus in tracked_ and emits defaultModeResumed only when a remove
 * succeeds and leaves it empty.
 */
#include "RunLoop.h"

namespace platform {

RunLoop &RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::enterTrackingMode(const void *menu) {
    tracked_.insert(menu);
}

void RunLoop::leaveTrackingMode(const void *menu) {
    if (tracked_.remove(menu) && tracked_.isEmpty()) {
        emit defaultModeResumed();
    }
}

} // namespace platform
