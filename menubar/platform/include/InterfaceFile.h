// Interface files: Qt Designer forms in the bundle, loaded by name.
//
// Outlets: every writable property of the owner that points to a QObject is
// an outlet, set to the object of the file with the same object name, which
// must be of the property's class. One is declared as a property over a weak
// reference: Q_PROPERTY(QLabel *countLabel MEMBER countLabel) and
// QPointer<QLabel> countLabel. An owner names the outlets that its file may
// leave out in its class info "optionalOutlets" (comma-separated).
// Actions: a control with the dynamic property "action" (a selector) sends
// it when used (a QAction when triggered, a button when clicked, a combo box
// when the user picks an entry); the dynamic property "target" set to
// "owner" sends it to the owner, otherwise along the responder chain. An
// action that finds no receiver when sent is named on standard error.
// Cells and constraints: a button with the dynamic property "cell" gets a
// ButtonCell of that name, a widget with "widthConstraint" a
// LayoutConstraint of that name on its width.
#pragma once

#include "Bundle.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

// Classes that interface files may name beyond Qt's own widgets, each
// registered where it is defined (RegisterWidget, RegisterObject).
class ClassRegistry {
public:
    using ObjectFactory = std::function<QObject *()>;
    using WidgetFactory = std::function<QWidget *(QWidget *parent)>;

    static void registerObjectClass(const QString &className, ObjectFactory factory);
    static void registerWidgetClass(const QString &className, WidgetFactory factory);

    // A new object of `className`; null when the class is not registered.
    static QObject *createObject(const QString &className);
    static QWidget *createWidget(const QString &className, QWidget *parent);
};

// Registers T at load time: `static platform::RegisterWidget<T> r("T");`.
template <typename T> struct RegisterWidget {
    explicit RegisterWidget(const char *className) {
        ClassRegistry::registerWidgetClass(QString::fromLatin1(className),
                                           [](QWidget *parent) { return new T(parent); });
    }
};
template <typename T> struct RegisterObject {
    explicit RegisterObject(const char *className) {
        ClassRegistry::registerObjectClass(QString::fromLatin1(className), [] { return new T(); });
    }
};

// Loads the interface file `name` (name.ui in the bundle's resources) and
// connects it to `owner`, when there is one (see connectInterface). Null
// when the file is missing or malformed, or does not connect; every reason
// goes to standard error, one line each.
QWidget *loadInterfaceFile(const QString &name, QObject *owner, QWidget *parent = nullptr,
                           const Bundle &bundle = Bundle::main());

// Connects the outlets and actions of `root`, loaded from the interface file
// `fileName`, to `owner`. Every outlet is looked up first, so that a fault
// shows here and not later as a null outlet: each one that is missing (and
// not optional) or of another class is named on standard error, and then
// nothing is connected and the result is false. An action aimed at the
// owner that it has no method for is named as well; it does not stop the
// connection, since the control then merely does nothing.
bool connectInterface(QObject *owner, QObject *root, const QString &fileName);

} // namespace platform
