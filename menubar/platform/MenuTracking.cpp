#include "MenuTracking.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

MenuTracking::MenuTracking(RunLoop &loop) : loop_(loop) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool MenuTracking::eventFilter(QObject *watched, QEvent *event) {
    // The pop-ups' own show and hide events, rather than a menu's aboutToShow
    // and aboutToHide: a tray that draws the status menu itself (over D-Bus)
    // may announce it several times, or never say that it closed, while this
    // process's loop goes on serving its default mode all along.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->windowType() == Qt::Popup) {
        loop_.enterTrackingMode(watched);
    } else if (event->type() == QEvent::Hide) {
        // By identity alone: a pop-up's last hide event comes while it is
        // being destroyed, when it is no pop-up widget any more.
        loop_.leaveTrackingMode(watched);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
