#include "StatusItem.h"

#include "RunLoop.h"
#include "StandardOutput.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>

namespace platform {

void StatusBarButton::setImage(const std::optional<Image> &image) {
    if (image.has_value() == image_.has_value() && (!image || image->name == image_->name)) {
        return; // repainting the same image would only wake the tray
    }
    image_ = image;
    icon_.setIcon(image ? image->icon : QIcon());
}

StatusItem::StatusItem() {
    static bool toldNoTray = false;
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !toldNoTray) {
        toldNoTray = true;
        printErrorLine("Quillmoor: this desktop has no system tray yet; the status icon "
                       "appears as soon as a tray starts.");
    }
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A click opens the menu, as a right-click does.
        if (r == QSystemTrayIcon::Trigger) {
            openMenu();
        }
    });
    // Shown from the loop, once the creator has had the chance to set the
    // image: a tray icon without one is not shown at all.
    QMetaObject::invokeMethod(&icon_, &QSystemTrayIcon::show, Qt::QueuedConnection);
}

StatusItem::~StatusItem() {
    setMenu(nullptr);
}

void StatusItem::setMenu(QMenu *menu) {
    if (menu_) {
        menu_->removeEventFilter(this);
    }
    if (watchedMenu_ != nullptr) {
        RunLoop::main().leaveTrackingMode(watchedMenu_);
    }
    menu_ = menu;
    watchedMenu_ = menu;
    icon_.setContextMenu(menu);
    if (menu != nullptr) {
        menu->installEventFilter(this);
    }
}

bool StatusItem::eventFilter(QObject *watched, QEvent *event) {
    // The menu's own show and hide events, rather than aboutToShow and
    // aboutToHide: a tray that draws the menu itself (over D-Bus) may announce
    // a menu several times, or never say that it closed, while this process's
    // loop goes on serving its default mode all along.
    if (watched == watchedMenu_) {
        if (event->type() == QEvent::Show) {
            RunLoop::main().enterTrackingMode(watched);
        } else if (event->type() == QEvent::Hide) {
            RunLoop::main().leaveTrackingMode(watched);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StatusItem::openMenu() {
    if (menu_ && !menu_->isVisible()) {
        menu_->popup(QCursor::pos());
    }
}

} // namespace platform
