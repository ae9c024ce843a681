// Menu item titles as plain text. Qt reads '&' in an action's text as a
// mnemonic marker, so a title holding one is stored escaped; it draws what
// follows a tab in the shortcut column and has no way to draw the tab
// itself, so a tab is stored as a space.
#pragma once

#include <QAction>
#include <QString>

namespace platform {

inline void setMenuItemTitle(QAction *item, QString title) {
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    item->setText(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

inline QString menuItemTitle(const QAction *item) {
    return item->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace platform
