#include "StatusItem.h"

#include "StandardOutput.h"

#include <QCursor>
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
        text::printErrorLine("Quillmoor: this desktop has no system tray yet; the status icon "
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

void StatusItem::setMenu(QMenu *menu) {
    menu_ = menu;
    icon_.setContextMenu(menu);
}

void StatusItem::openMenu() {
    if (menu_ && !menu_->isVisible()) {
        menu_->popup(QCursor::pos());
    }
}

} // namespace platform
