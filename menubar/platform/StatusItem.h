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
    ~StatusItem() override;

    StatusBarButton *button() { return &button_; }

    // The menu opens on a click on the button; while it is on screen the
    // main run loop is out of its default mode.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return menu_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openMenu();

    QSystemTrayIcon icon_;
    StatusBarButton button_{icon_};
    QPointer<QMenu> menu_;
    // The menu the filter watches, compared but never used: its show and hide
    // events also come while it is being destroyed, when it is no QMenu any
    // more.
    const QObject *watchedMenu_ = nullptr;
};

} // namespace platform
