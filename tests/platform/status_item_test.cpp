#include "RunLoop.h"
#include "StatusItem.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::RunLoop;

TEST(StatusItem, MenuOnScreenHoldsTheMainLoopOutOfItsDefaultMode) {
    platform::StatusItem item;
    QMenu menu;
    menu.addAction("Status: ");
    item.setMenu(&menu);
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());

    menu.popup(QPoint(10, 10));
    EXPECT_FALSE(RunLoop::main().isServingDefaultMode());
    emit menu.aboutToShow(); // announced once more while open
    menu.hide();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());

    // A tray that draws the menu itself only announces it; this process's
    // loop keeps serving its default mode.
    emit menu.aboutToShow();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
}

TEST(StatusItem, AMenuDestroyedWhileOpenReleasesTheLoop) {
    platform::StatusItem item;
    auto menu = std::make_unique<QMenu>();
    menu->addAction("Status: ");
    item.setMenu(menu.get());
    menu->popup(QPoint(10, 10));
    EXPECT_FALSE(RunLoop::main().isServingDefaultMode());
    menu.reset();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
    EXPECT_EQ(item.menu(), nullptr);
}

TEST(StatusItem, TheLoopFollowsTheMenuOnScreenNotTheItem) {
    QMenu menu;
    menu.addAction("Status: ");
    {
        platform::StatusItem item;
        item.setMenu(&menu);
        menu.popup(QPoint(10, 10));
    }
    EXPECT_FALSE(RunLoop::main().isServingDefaultMode()) << "the menu is still on screen";
    menu.hide();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
}

} // namespace
