// The smallest tray icon with the application's icon and a menu of the same
// size: the yardstick for the tray application's idle cost.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

class MinimalTray {
public:
    explicit MinimalTray(const QString &iconFile) : icon_(QIcon(iconFile)) {
        for (const char *line : {"Status: ", "Version: ", "Hostname: ", "Last Sync: "}) {
            menu_.addAction(QString::fromLatin1(line))->setEnabled(false);
        }
        menu_.addSeparator();
        menu_.addAction(QStringLiteral("Quit"), qApp, &QApplication::quit);
        icon_.setContextMenu(&menu_);
        icon_.show();
    }

private:
    QMenu menu_;
    QSystemTrayIcon icon_;
};
