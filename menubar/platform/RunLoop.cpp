#include "RunLoop.h"

namespace platform {

RunLoop &RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::enterTrackingMode() {
    ++trackingDepth_;
}

void RunLoop::leaveTrackingMode() {
    if (trackingDepth_ == 0) {
        return;
    }
    if (--trackingDepth_ == 0) {
        emit defaultModeResumed();
    }
}

} // namespace platform
