// Menu item titles as plain text: Qt reads '&' in an action's text as a
// mnemonic marker, so a title holding one is stored escaped.
#pragma once

#include <QAction>
#include <QString>

namespace platform {

inline void setMenuItemTitle(QAction *item, QString title) {
    item->setText(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

inline QString menuItemTitle(const QAction *item) {
    return item->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace platform
