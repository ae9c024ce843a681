// The application's main loop.
#pragma once

class QWidget;

namespace platform {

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
