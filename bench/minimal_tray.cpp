// The smallest tray program: the yardstick for the tray application's idle
// cost (tray_idle.sh).
#include "minimal_tray.h"

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        return 2; // usage: minimal_tray ICON
    }
    const MinimalTray tray(QString::fromLocal8Bit(argv[1]));
    return QApplication::exec();
}
