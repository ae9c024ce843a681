// A layout constraint on one dimension of a widget, whose constant the
// controller may change at run time. Interface files attach one to a widget
// with the dynamic property "widthConstraint" naming it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class LayoutConstraint : public QObject {
    Q_OBJECT
public:
    // Constrains the width of `widget` (which becomes the parent) to its
    // current width.
    LayoutConstraint(QWidget *widget, const QString &name);

    double constant() const { return constant_; }
    void setConstant(double points);

private:
    QPointer<QWidget> widget_;
    double constant_;
};

} // namespace platform
