// An item in the desktop's system tray: a button showing an image, with a
// menu that opens on a click.
#pragma once

#include "Bundle.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

#include <QMenu>

namespace platform {

// The tray icon itself.
class StatusBarButton {
public:
    explicit StatusBarButton(QSystemTrayIcon &icon) : icon_(icon) {}

    // Shows `image`; none leaves the button without an image.
    void setImage(const std::optional<Image> &image);
    const std::optional<Image> &image() const { return image_; }

private:
    QSystemTrayIcon &icon_;
    std::optional<Image> image_;
};

class StatusItem : public QObject {
    Q_OBJECT
public:
    // Adds the item to the tray when the main loop next runs. Without a tray
    // on the desktop it says so on standard error and waits for one.
    StatusItem();

    StatusBarButton *button() { return &button_; }

    // The menu opens on a click on the button; while it is on screen,
    // MenuTracking holds the main run loop out of its default mode.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return menu_; }

private:
    void openMenu();

    QSystemTrayIcon icon_;
    StatusBarButton button_{icon_};
    QPointer<QMenu> menu_;
};

} // namespace platform
