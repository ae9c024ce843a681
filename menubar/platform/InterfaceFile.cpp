#include "InterfaceFile.h"

#include "Actions.h"
#include "ButtonCell.h"
#include "LayoutConstraint.h"
#include "ProgressIndicator.h"
#include "StandardOutput.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QUiLoader>

#include <memory>

namespace platform {
namespace {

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
        QWidget *widget = className == QLatin1String("ProgressIndicator")
                              ? new ProgressIndicator(parent)
                              : ClassRegistry::createWidget(className, parent);
        if (widget != nullptr) {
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
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString cell = widget->property("cell").toString();
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !cell.isEmpty()) {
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
// from the "designer" folders of the library paths; so it is constructed
// with none.
std::unique_ptr<Loader> makeLoader() {
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto loader = std::make_unique<Loader>();
    QCoreApplication::setLibraryPaths(libraryPaths);
    return loader;
}

QObject *findNamed(QObject *root, const QString &name) {
    if (root->objectName() == name) {
        return root;
    }
    return root->findChild<QObject *>(name);
}

} // namespace

void ClassRegistry::registerObjectClass(const QString &className, ObjectFactory factory) {
    objectFactories().insert(className, std::move(factory));
}

void ClassRegistry::registerWidgetClass(const QString &className, WidgetFactory factory) {
    widgetFactories().insert(className, std::move(factory));
}

QObject *ClassRegistry::createObject(const QString &className) {
    const auto factory = objectFactories().value(className);
    return factory ? factory() : nullptr;
}

QWidget *ClassRegistry::createWidget(const QString &className, QWidget *parent) {
    const auto factory = widgetFactories().value(className);
    return factory ? factory(parent) : nullptr;
}

QWidget *loadInterfaceFile(const QString &name, QObject *owner, QWidget *parent,
                           const Bundle &bundle) {
    const QString path = bundle.pathForResource(name, QStringLiteral("ui"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        printErrorLine(QStringLiteral("Quillmoor: interface file %1 not found in %2")
                           .arg(name, bundle.resourcesPath())
                           .toStdString());
        return nullptr;
    }
    const std::unique_ptr<Loader> loader = makeLoader();
    QWidget *root = loader->load(&file, parent);
    if (root == nullptr) {
        printErrorLine(QStringLiteral("Quillmoor: cannot load interface file %1: %2")
                           .arg(path, loader->errorString())
                           .toStdString());
        return nullptr;
    }
    attachDeclaredObjects(root);
    if (owner != nullptr) {
        connectOutlets(owner, root);
        connectActions(root, owner);
    }
    return root;
}

void connectOutlets(QObject *owner, QObject *root) {
    const QMetaObject *meta = owner->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QMetaObject *expected = property.metaType().metaObject();
        if (!property.isWritable() ||
            !(property.metaType().flags() & QMetaType::PointerToQObject) || expected == nullptr) {
            continue;
        }
        QObject *object = findNamed(root, QString::fromLatin1(property.name()));
        if (object != nullptr && object->metaObject()->inherits(expected)) {
            QVariant value(property.metaType(), &object);
            property.write(owner, value);
        }
    }
}

void connectActions(QObject *root, QObject *owner) {
    QList<QObject *> objects = root->findChildren<QObject *>();
    objects.prepend(root);
    for (QObject *object : objects) {
        const QByteArray selector = object->property("action").toByteArray();
        if (selector.isEmpty()) {
            continue;
        }
        const bool toOwner = object->property("target").toByteArray() == "owner";
        QObject *context = toOwner && owner != nullptr ? owner : object;
        QPointer<QObject> target = toOwner ? owner : nullptr;
        auto send = [selector, toOwner, target, object] {
            if (!toOwner || target) {
                sendAction(selector, target, object);
            }
        };
        if (auto *action = qobject_cast<QAction *>(object)) {
            QObject::connect(action, &QAction::triggered, context, send);
        } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
            QObject::connect(button, &QAbstractButton::clicked, context, send);
        } else if (auto *list = qobject_cast<QComboBox *>(object)) {
            QObject::connect(list, &QComboBox::activated, context, send);
        }
    }
}

} // namespace platform
