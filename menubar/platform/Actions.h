// Actions sent by name, the way interface files wire controls to code.
//
// A selector such as "diagnosticToolButtonAction:" names an invokable method
// `diagnosticToolButtonAction(QObject *sender)` (or one without parameters)
// of the object that handles it.
#pragma once

#include <QByteArray>
#include <QObject>

namespace platform {

// Sends `selector` to `target`; with no target, along the responder chain:
// the focus widget and its parents, the controller of the active window, the
// application's delegate, and last the application ("terminate:" quits).
// True when some object handled the action.
bool sendAction(const QByteArray &selector, QObject *target, QObject *sender);

// The object that handles the application's actions after the windows.
void setApplicationDelegate(QObject *delegate);

// Makes `controller` the responder after the widgets of `window`.
void setWindowController(QWidget *window, QObject *controller);

} // namespace platform
