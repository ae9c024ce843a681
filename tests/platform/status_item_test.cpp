// The tray item holds its menu weakly, and leaves the run loop's mode to
// the menu on screen (see menu_tracking_test.cpp).
#include "RunLoop.h"
#include "StatusItem.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::RunLoop;

TEST(StatusItem, AMenuDestroyedWhileAttachedLeavesTheItemWithoutOne) {
    platform::StatusItem item;
    auto menu = std::make_unique<QMenu>();
    menu->addAction("Status: ");
    item.setMenu(menu.get());
    menu->popup(QPoint(10, 10));
    menu.reset();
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
