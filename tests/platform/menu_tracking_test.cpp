// Which windows of the application hold the main run loop out of its
// default mode: pop-ups only, while they are on screen.
#include "RunLoop.h"

#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::RunLoop;

struct WindowCase {
    const char *name;
    Qt::WindowFlags flags;
    bool tracked;
};

void PrintTo(const WindowCase &c, std::ostream *os) {
    *os << c.name;
}

class MenuTracking : public testing::TestWithParam<WindowCase> {};

TEST_P(MenuTracking, OnlyPopupsOnScreenAreTracked) {
    QWidget window(nullptr, GetParam().flags);
    window.resize(50, 50);
    window.show();
    EXPECT_EQ(RunLoop::main().isServingDefaultMode(), !GetParam().tracked);
    window.hide();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
}

// Tool windows and tooltips share the pop-up bit of their window type; they
// are no pop-ups.
INSTANTIATE_TEST_SUITE_P(Cases, MenuTracking,
                         testing::Values(WindowCase{"Popup", Qt::Popup, true},
                                         WindowCase{"Window", Qt::Window, false},
                                         WindowCase{"Dialog", Qt::Dialog, false},
                                         WindowCase{"Tool", Qt::Tool, false},
                                         WindowCase{"ToolTip", Qt::ToolTip, false},
                                         WindowCase{"SplashScreen", Qt::SplashScreen, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MenuTrackingMenus, DefaultModeReturnsWhenTheLastOpenMenuCloses) {
    QMenu menu;
    QMenu *submenu = menu.addMenu("More");
    submenu->addAction("Quit");
    menu.popup(QPoint(10, 10));
    submenu->popup(QPoint(80, 10));
    emit menu.aboutToShow(); // a tray may announce an open menu once more
    submenu->hide();
    EXPECT_FALSE(RunLoop::main().isServingDefaultMode()) << "the menu is still open";
    menu.hide();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());

    // A tray that draws the menu itself only announces it; this process's
    // loop keeps serving its default mode.
    emit menu.aboutToShow();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
}

// A pop-up's last hide event comes while it is being destroyed.
TEST(MenuTrackingMenus, AMenuDestroyedWhileOpenReleasesTheLoop) {
    auto menu = std::make_unique<QMenu>();
    menu->addAction("Status: ");
    menu->popup(QPoint(10, 10));
    EXPECT_FALSE(RunLoop::main().isServingDefaultMode());
    menu.reset();
    EXPECT_TRUE(RunLoop::main().isServingDefaultMode());
}

} // namespace
