/*
 * Gives a button a named child object whose title reads and sets the button's text, or is empty
 * and ignored without a button.
 */
#include "ButtonCell.h"

namespace platform {

ButtonCell::ButtonCell(QAbstractButton *button, const QString &name)
    : QObject(button), button_(button) {
    setObjectName(name);
}

QString ButtonCell::title() const {
    return button_ ? button_->text() : QString();
}

void ButtonCell::setTitle(const QString &title) {
    if (button_) {
        button_->setText(title);
    }
}

} // namespace platform
