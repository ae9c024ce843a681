/*
 * Loads a Qt Designer form from the bundle with a loader that asks the class registry for a widget
 * class before Qt, then attaches the ButtonCell and LayoutConstraint objects that its dynamic
 * properties declare. With an owner, it fills the owner's writable QObject-pointer properties from
 * objects of the same name in the form. It also wires each control's "action" property to send
 * that selector, to the owner or along the responder chain. All outlets are checked before any is
 * written, so a missing required outlet leaves the owner untouched and the form is deleted.
 * Problems are printed to standard error.
 */
#include "InterfaceFile.h"

#include "Actions.h"
#include "ButtonCell.h"
#include "LayoutConstraint.h"
#include "StandardOutput.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QUiLoader>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Function-local statics, so factories registered by static initialisers in other files find the
// table already made, whatever the initialisation order.
QHash<QString, ClassRegistry::ObjectFactory> &objectFactories() {
    static QHash<QString, ClassRegistry::ObjectFactory> factories;
    return factories;
}

QHash<QString, ClassRegistry::WidgetFactory> &widgetFactories() {
    static QHash<QString, ClassRegistry::WidgetFactory> factories;
    return factories;
}

class Loader : public QUiLoader {
public:
    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override {
        // Registered classes win over Qt's own of the same name; any other name falls back to
        // QUiLoader.
        if (QWidget *widget = ClassRegistry::createWidget(className, parent)) {
            // The factory only receives the parent, so the form's object name is set here.
            widget->setObjectName(name);
            return widget;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// Objects that a form cannot hold as elements of their own: a button's cell
// and a widget's width constraint, declared by dynamic properties.
void attachDeclaredObjects(QWidget *root) {
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren leaves out the root itself, so it is added to be checked too.
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString cell = widget->property("cell").toString();
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !cell.isEmpty()) {
            // The ButtonCell constructor makes it the button's child, so it lives as long as the
            // button; a "cell" property on a widget that is not a button is ignored.
            new ButtonCell(button, cell);
        }
        const QString width = widget->property("widthConstraint").toString();
        if (!width.isEmpty()) {
            new LayoutConstraint(widget, width);
        }
    }
}

// Our interface files name only Qt's widgets and our own classes. QUiLoader
// loads every Qt Designer plugin (Qt Quick among them, megabytes that a tray
// application would carry for its whole life) while it is being constructed,
// from the "designer" folders of the library paths; its own clearPluginPaths
// comes too late, the plugins stay loaded. So it is constructed with no
// library paths, and they are put back at once.
std::unique_ptr<Loader> makeLoader() {
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto loader = std::make_unique<Loader>();
    QCoreApplication::setLibraryPaths(libraryPaths);
    return loader;
}

QObject *findNamed(QObject *root, const QString &name) {
    // findChild searches below root but not root itself, so root's own name is compared first.
    if (root->objectName() == name) {
        return root;
    }
    return root->findChild<QObject *>(name);
}

QSet<QByteArray> optionalOutlets(const QMetaObject &meta) {
    // A class info "optionalOutlets" of "helpButton, footer" gives {"helpButton", "footer"};
    // trimming makes spaces after the commas harmless, and without the class info the set is
    // empty.
    const int index = meta.indexOfClassInfo("optionalOutlets");
    QSet<QByteArray> names;
    if (index >= 0) {
        for (const QByteArray &name : QByteArray(meta.classInfo(index).value()).split(',')) {
            names.insert(name.trimmed());
        }
    }
    return names;
}

struct Outlet {
    QMetaProperty property;
    QObject *object;
};

// The owner's outlets with their objects in `root`; none when a required
// one is missing or of another class. Every fault is named, not only the
// first, so that one load shows all that a renamed or retyped widget broke.
std::optional<std::vector<Outlet>> lookUpOutlets(QObject *owner, QObject *root,
                                                 const QString &fileName) {
    const QMetaObject &meta = *owner->metaObject();
    const QSet<QByteArray> optional = optionalOutlets(meta);
    std::vector<Outlet> outlets;
    bool complete = true;
    // Counting from 0 includes inherited properties as well as the class's own.
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QMetaObject *expected = property.metaType().metaObject();
        // A writable QPushButton* property named okButton becomes an outlet; a QString property,
        // or one that cannot be written, is skipped.
        if (!property.isWritable() ||
            !(property.metaType().flags() & QMetaType::PointerToQObject) || expected == nullptr) {
            continue;
        }
        QObject *object = findNamed(root, QString::fromLatin1(property.name()));
        // inherits lets a QPushButton fill a QAbstractButton* outlet.
        if (object != nullptr && object->metaObject()->inherits(expected)) {
            outlets.push_back({property, object});
            continue;
        }
        const bool isOptional = optional.contains(property.name());
        // An optional outlet that is absent is skipped without a word; one that is present but of
        // another class is still printed below.
        if (object == nullptr && isOptional) {
            continue;
        }
        QString line = QStringLiteral("Quillmoor: interface file %1 has no outlet %2 (%3)")
                           .arg(fileName, QLatin1String(property.name()),
                                QLatin1String(expected->className()));
        if (object != nullptr) {
            line += QStringLiteral(": the object of that name is a %1")
                        .arg(QLatin1String(object->metaObject()->className()));
        }
        text::printErrorLine(line.toStdString());
        // Only a fault in a required outlet fails the load; a wrong class under an optional name
        // is printed but tolerated.
        complete = complete && isOptional;
    }
    if (!complete) {
        return std::nullopt;
    }
    return outlets;
}

// The objects of `root` that send an action.
QList<QObject *> actionSenders(QObject *root) {
    QList<QObject *> objects = root->findChildren<QObject *>();
    objects.prepend(root);
    objects.removeIf(
        [](const QObject *object) { return object->property("action").toByteArray().isEmpty(); });
    return objects;
}

bool isAimedAtOwner(const QObject *sender) {
    // Any other value, including none, sends along the responder chain.
    return sender->property("target").toByteArray() == "owner";
}

std::string noReceiverLine(const QString &where, const QByteArray &selector,
                           const QObject *sender) {
    // An unnamed sender is named by its class instead.
    const QString senderName = sender->objectName().isEmpty()
                                   ? QLatin1String(sender->metaObject()->className())
                                   : sender->objectName();
    return QStringLiteral("Quillmoor: %1action %2 of %3 has no receiver")
        .arg(where, QLatin1String(selector), senderName)
        .toStdString();
}

// Actions along the responder chain depend on the focus when sent, so only
// those aimed at the owner can be checked here.
void reportActionsWithoutReceiver(QObject *root, QObject *owner, const QString &fileName) {
    for (const QObject *sender : actionSenders(root)) {
        const QByteArray selector = sender->property("action").toByteArray();
        // Only a warning: the load goes on even when a selector has no receiver.
        if (isAimedAtOwner(sender) && !respondsToSelector(owner, selector)) {
            text::printErrorLine(noReceiverLine(QStringLiteral("interface file %1: ").arg(fileName),
                                                selector, sender));
        }
    }
}

void connectActions(QObject *root, QObject *owner) {
    for (QObject *object : actionSenders(root)) {
        const QByteArray selector = object->property("action").toByteArray();
        const bool toOwner = isAimedAtOwner(object);
        QObject *context = toOwner ? owner : object;
        // For owner-aimed actions the owner is the connection's context, so the connection ends
        // with it, and the QPointer check skips sending once the owner is destroyed; chain actions
        // carry a null target and are tied to the sender.
        QPointer<QObject> target = toOwner ? owner : nullptr;
        auto send = [selector, toOwner, target, object] {
            if (toOwner && !target) {
                return;
            }
            // A failure is only logged, once for each use of the control.
            if (!sendAction(selector, target, object)) {
                text::printErrorLine(noReceiverLine(QString(), selector, object));
            }
        };
        // Only QActions, buttons and combo boxes are wired; an "action" property on any other
        // object is never sent.
        if (auto *action = qobject_cast<QAction *>(object)) {
            QObject::connect(action, &QAction::triggered, context, send);
        } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
            QObject::connect(button, &QAbstractButton::clicked, context, send);
        } else if (auto *list = qobject_cast<QComboBox *>(object)) {
            // activated fires when the user picks an entry, not when code changes the index.
            QObject::connect(list, &QComboBox::activated, context, send);
        }
    }
}

} // namespace

void ClassRegistry::registerObjectClass(const QString &className, ObjectFactory factory) {
    objectFactories().emplace(className, std::move(factory));
}

void ClassRegistry::registerWidgetClass(const QString &className, WidgetFactory factory) {
    widgetFactories().emplace(className, std::move(factory));
}

QObject *ClassRegistry::createObject(const QString &className) {
    // value gives an empty std::function for an unknown name, which tests false and yields null.
    const auto factory = objectFactories().value(className);
    return factory ? factory() : nullptr;
}

QWidget *ClassRegistry::createWidget(const QString &className, QWidget *parent) {
    const auto factory = widgetFactories().value(className);
    return factory ? factory(parent) : nullptr;
}

QWidget *loadInterfaceFile(const QString &name, QObject *owner, QWidget *parent,
                           const Bundle &bundle) {
    // An empty path is reported in the same way as a file that cannot be opened.
    const QString path = bundle.pathForResource(name, QStringLiteral("ui"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        text::printErrorLine(QStringLiteral("Quillmoor: interface file %1 not found in %2")
                                 .arg(name, bundle.resourcesPath())
                                 .toStdString());
        return nullptr;
    }
    // A new loader for each load; makeLoader explains why the library paths are cleared while it
    // is built.
    const std::unique_ptr<Loader> loader = makeLoader();
    QWidget *root = loader->load(&file, parent);
    if (root == nullptr) {
        text::printErrorLine(QStringLiteral("Quillmoor: cannot load interface file %1: %2")
                                 .arg(path, loader->errorString())
                                 .toStdString());
        return nullptr;
    }
    // Cells and constraints are attached even when there is no owner.
    attachDeclaredObjects(root);
    if (owner != nullptr && !connectInterface(owner, root, name)) {
        // Widgets and button cells are children of the root, so deleting it frees them with the
        // form.
        delete root;
        return nullptr;
    }
    return root;
}

bool connectInterface(QObject *owner, QObject *root, const QString &fileName) {
    const std::optional<std::vector<Outlet>> outlets = lookUpOutlets(owner, root, fileName);
    // Reported before the outlet result is checked, so a failing load still lists its unreachable
    // actions.
    reportActionsWithoutReceiver(root, owner, fileName);
    if (!outlets) {
        return false;
    }
    for (const Outlet &outlet : *outlets) {
        // The QVariant is made from the property's own pointer type and the address of the object
        // pointer, so a QPushButton* property receives the object as that type.
        outlet.property.write(owner, QVariant(outlet.property.metaType(), &outlet.object));
    }
    // Actions are wired only after every outlet has been set, and only when all the required
    // outlets were found.
    connectActions(root, owner);
    return true;
}

} // namespace platform
