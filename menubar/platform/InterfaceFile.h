// Interface files: Qt Designer forms in the bundle, loaded by name.
//
// Outlets: every pointer property of the owner whose name is the object name
// of an object in the file, and whose type fits, is set to that object.
// Actions: a control with the dynamic property "action" (a selector) sends
// it when used (a QAction when triggered, a button when clicked, a combo box
// when the user picks an entry); the dynamic property "target" set to
// "owner" sends it to the owner, otherwise along the responder chain.
// Cells and constraints: a button with the dynamic property "cell" gets a
// ButtonCell of that name, a widget with "widthConstraint" a
// LayoutConstraint of that name on its width.
#pragma once

#include "Bundle.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

// Classes that interface files may name beyond Qt's own widgets.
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
// connects its outlets and actions to `owner`, when there is one. Null when
// the file is missing or malformed; the reason goes to standard error.
QWidget *loadInterfaceFile(const QString &name, QObject *owner, QWidget *parent = nullptr,
                           const Bundle &bundle = Bundle::main());

void connectOutlets(QObject *owner, QObject *root);
void connectActions(QObject *root, QObject *owner);

} // namespace platform
