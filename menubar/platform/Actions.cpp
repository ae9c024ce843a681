/*
 * Resolves a selector to an invokable method and calls it. targetForAction picks the receiver: an
 * explicit target or nothing, otherwise the first object along the chain that has a matching
 * method. sendAction then looks the method up again and calls it directly. The window controller
 * is kept as a dynamic property on its window, and the delegate in a QPointer, so a destroyed
 * delegate reads as null and the chain passes it by.
 */
#include "Actions.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

constexpr const char *kWindowControllerProperty = "quillmoorWindowController";

// The end of the responder chain: the actions the application handles itself.
class ApplicationResponder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void terminate(QObject *) { QCoreApplication::quit(); }
};

ApplicationResponder &applicationResponder() {
    static ApplicationResponder responder;
    return responder;
}

QPointer<QObject> &delegateSlot() {
    static QPointer<QObject> delegate;
    return delegate;
}

// The method that handles `selector`: one taking the sender, or one without
// parameters; invalid when `receiver` has neither.
QMetaMethod actionMethod(const QObject *receiver, const QByteArray &selector) {
    if (receiver == nullptr || selector.isEmpty()) {
        return {};
    }
    // A trailing colon is dropped, so "terminate:" is looked up first as "terminate(QObject*)" and
    // then as "terminate()"; the form taking the sender wins when both exist.
    const QByteArray name = selector.endsWith(':') ? selector.chopped(1) : selector;
    const QMetaObject *meta = receiver->metaObject();
    int index = meta->indexOfMethod(name + "(QObject*)");
    if (index < 0) {
        index = meta->indexOfMethod(name + "()");
    }
    return index >= 0 ? meta->method(index) : QMetaMethod();
}

} // namespace

bool respondsToSelector(const QObject *receiver, const QByteArray &selector) {
    return actionMethod(receiver, selector).isValid();
}

QObject *targetForAction(const QByteArray &selector, QObject *target) {
    // A given target gets no fallback: when it lacks the method, nothing handles the action.
    if (target != nullptr) {
        return respondsToSelector(target, selector) ? target : nullptr;
    }
    for (QWidget *widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (respondsToSelector(widget, selector)) {
            return widget;
        }
    }
    if (QWidget *window = QApplication::activeWindow()) {
        // A window without the property yields a null controller, which respondsToSelector
        // rejects.
        auto *controller = window->property(kWindowControllerProperty).value<QObject *>();
        if (respondsToSelector(controller, selector)) {
            return controller;
        }
    }
    if (respondsToSelector(delegateSlot(), selector)) {
        return delegateSlot();
    }
    if (respondsToSelector(&applicationResponder(), selector)) {
        return &applicationResponder();
    }
    return nullptr;
}

bool sendAction(const QByteArray &selector, QObject *target, QObject *sender) {
    QObject *receiver = targetForAction(selector, target);
    if (receiver == nullptr) {
        return false;
    }
    const QMetaMethod method = actionMethod(receiver, selector);
    // The method runs on the calling thread before this returns; the result is whether the call
    // went through.
    return method.parameterCount() == 1
               ? method.invoke(receiver, Qt::DirectConnection, Q_ARG(QObject *, sender))
               : method.invoke(receiver, Qt::DirectConnection);
}

void setApplicationDelegate(QObject *delegate) {
    delegateSlot() = delegate;
}

void setWindowController(QWidget *window, QObject *controller) {
    window->setProperty(kWindowControllerProperty, QVariant::fromValue(controller));
}

} // namespace platform

#include "Actions.moc"
