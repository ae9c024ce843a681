// Open pop-ups and the news that no window of the application is active any
// more. X11 brings that news about 100 ms after the last window of ours lost
// the focus, so it can land just after a pop-up opened: the status menu,
// clicked right after the diagnostic window was minimised. The pop-up stays;
// it closes on Escape, a choice or a click elsewhere.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

void deactivateApplication() {
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
}

struct PopupCase {
    const char *name;
    // Opens a pop-up owned by `parent` and returns it.
    std::function<QWidget *(QWidget &parent)> open;
};

void PrintTo(const PopupCase &c, std::ostream *os) {
    *os << c.name;
}

class PopupDeactivation : public testing::TestWithParam<PopupCase> {};

TEST_P(PopupDeactivation, StaysOpenUntilTheUserClosesIt) {
    QWidget parent;
    QWidget *popup = GetParam().open(parent);
    ASSERT_TRUE(popup->isVisible());

    deactivateApplication();
    EXPECT_TRUE(popup->isVisible()) << "closed by the late news of deactivation";

    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible()) << "Escape still closes it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupDeactivation,
    testing::Values(PopupCase{"StatusMenu",
                              [](QWidget &parent) -> QWidget * {
                                  auto *menu = new QMenu(&parent);
                                  menu->addAction("Status: Online");
                                  menu->popup(QPoint(10, 10));
                                  return menu;
                              }},
                    PopupCase{"ReasonList",
                              [](QWidget &parent) -> QWidget * {
                                  auto *list = new QComboBox(&parent);
                                  list->addItems({"Select a reason", "Other"});
                                  parent.show();
                                  list->showPopup();
                                  return list->view()->window();
                              }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PopupDeactivationClick, AClickElsewhereStillClosesTheMenu) {
    QMenu menu;
    menu.addAction("Status: Online");
    menu.popup(QPoint(10, 10));
    deactivateApplication();
    ASSERT_TRUE(menu.isVisible());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(menu.isVisible());
}

} // namespace
