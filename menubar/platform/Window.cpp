#include "Window.h"

#include <QWidget>

namespace platform {

void makeKeyAndOrderFront(QWidget *window) {
    // Showing and raising leave a minimised window minimised; clearing that
    // state alone brings it back maximised when it was maximised before.
    if (window->windowState().testFlag(Qt::WindowMinimized)) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
