// The part of a button that carries its title. Interface files give a button
// a cell of its own with the dynamic property "cell" naming it, so code can
// hold the title apart from the button.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

namespace platform {

class ButtonCell : public QObject {
    Q_OBJECT
public:
    ButtonCell(QAbstractButton *button, const QString &name);

    QString title() const;
    void setTitle(const QString &title);

private:
    QPointer<QAbstractButton> button_;
};

} // namespace platform
