// Actions sent by name, the way interface files wire controls to code.
//
// A selector such as "diagnosticToolButtonAction:" names an invokable method
// `diagnosticToolButtonAction(QObject *sender)` (or one without parameters)
// of the object that handles it.
#pragma once

#include <QByteArray>
#include <QObject>

namespace platform {

// True when `receiver` has a method for `selector`.
bool respondsToSelector(const QObject *receiver, const QByteArray &selector);

// The object that would handle `selector`: `target` when it has a method for
// it; with no target, the first along the responder chain that has one: the
// focus widget and its parents, the controller of the active window, the
// application's delegate, and last the application itself ("terminate:"
// quits). Null when none would.
QObject *targetForAction(const QByteArray &selector, QObject *target);

// Sends `selector` to the object targetForAction() finds. True when some
// object handled the action; the caller decides whether an unhandled one is
// worth a word, since an unhandled key equivalent is ordinary.
bool sendAction(const QByteArray &selector, QObject *target, QObject *sender);

// The object that handles the application's actions after the windows.
void setApplicationDelegate(QObject *delegate);

// Makes `controller` the responder after the widgets of `window`.
void setWindowController(QWidget *window, QObject *controller);

} // namespace platform
