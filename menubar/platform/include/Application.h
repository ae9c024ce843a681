// The application's main loop.
#pragma once

#include <QApplication>

namespace platform {

// Qt's application object, with one rule of ours: the news that no window of
// the application is active any more leaves open pop-ups alone. X11 brings
// that news about 100 ms after the last window of ours lost the focus, so it
// can land just after a pop-up opened (the status menu, clicked right after
// the diagnostic window was minimised), and Qt would close the pop-up as it
// appears. A pop-up holds the pointer and the keyboard while it is open and
// closes itself on Escape, a choice or a click elsewhere.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Creates the application, loads the main interface file named by the
// bundle's information file ("MainInterfaceFile"), creates the delegate that
// the file names in its root's "applicationDelegate" property, connects the
// delegate's outlets and actions, calls its awakeFromNib() and
// applicationDidFinishLaunching(QObject*), runs the main loop, and calls its
// applicationWillTerminate(QObject*) before the loop ends. Returns the loop's
// exit status; 1 when there is no display to run on or the interface file
// cannot be loaded or lacks an outlet of the delegate.
int ApplicationMain(int argc, char **argv);

// Brings `window` in front of every other window and gives it the focus.
void activateIgnoringOtherApps(QWidget *window);

} // namespace platform
