// The smallest tray program with the same icon and a menu of the same size:
// the yardstick for the tray application's idle cost.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        return 2; // usage: minimal_tray ICON
    }
    QMenu menu;
    for (const char *line : {"Status: ", "Version: ", "Hostname: ", "Last Sync: "}) {
        menu.addAction(QString::fromLatin1(line))->setEnabled(false);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    QSystemTrayIcon icon(QIcon(QString::fromLocal8Bit(argv[1])));
    icon.setContextMenu(&menu);
    icon.show();
    return QApplication::exec();
}
