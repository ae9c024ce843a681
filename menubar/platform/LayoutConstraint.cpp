/*
 * Holds a width constant and applies each new one to its widget as a fixed width, so 12.5 points
 * becomes 13 pixels.
 */
#include "LayoutConstraint.h"

#include <cmath>

namespace platform {

LayoutConstraint::LayoutConstraint(QWidget *widget, const QString &name)
    : QObject(widget), widget_(widget), constant_(widget->minimumWidth()) {
    setObjectName(name);
}

void LayoutConstraint::setConstant(double points) {
    constant_ = points;
    if (widget_) {
        widget_->setFixedWidth(static_cast<int>(std::lround(points)));
    }
}

} // namespace platform
