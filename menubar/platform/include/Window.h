// Bringing one of the application's windows to the user.
#pragma once

class QWidget;

namespace platform {

// Shows `window` in front of the application's other windows as the active
// window; a minimised window is restored to the state it had before.
void makeKeyAndOrderFront(QWidget *window);

} // namespace platform
