#include "Actions.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

constexpr const char *kWindowControllerProperty = "quillmoorWindowController";

QPointer<QObject> &delegateSlot() {
    static QPointer<QObject> delegate;
    return delegate;
}

bool invoke(QObject *receiver, const QByteArray &selector, QObject *sender) {
    if (receiver == nullptr || selector.isEmpty()) {
        return false;
    }
    const QByteArray name = selector.endsWith(':') ? selector.chopped(1) : selector;
    const QMetaObject *meta = receiver->metaObject();
    int index = meta->indexOfMethod(name + "(QObject*)");
    if (index >= 0) {
        return meta->method(index).invoke(receiver, Qt::DirectConnection, Q_ARG(QObject *, sender));
    }
    index = meta->indexOfMethod(name + "()");
    if (index >= 0) {
        return meta->method(index).invoke(receiver, Qt::DirectConnection);
    }
    return false;
}

} // namespace

bool sendAction(const QByteArray &selector, QObject *target, QObject *sender) {
    if (target != nullptr) {
        return invoke(target, selector, sender);
    }
    for (QWidget *widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (invoke(widget, selector, sender)) {
            return true;
        }
    }
    if (QWidget *window = QApplication::activeWindow()) {
        auto *controller = window->property(kWindowControllerProperty).value<QObject *>();
        if (invoke(controller, selector, sender)) {
            return true;
        }
    }
    if (invoke(delegateSlot(), selector, sender)) {
        return true;
    }
    if (selector == "terminate:" && QCoreApplication::instance() != nullptr) {
        QCoreApplication::quit();
        return true;
    }
    return false;
}

void setApplicationDelegate(QObject *delegate) {
    delegateSlot() = delegate;
}

void setWindowController(QWidget *window, QObject *controller) {
    window->setProperty(kWindowControllerProperty, QVariant::fromValue(controller));
}

} // namespace platform
