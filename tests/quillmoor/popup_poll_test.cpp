// The poll waits while any pop-up of the application is open, not only the
// status menu: the main run loop leaves its default mode for each of them.
#include "diagnostic_window_fixture.h"
#include "stepped_timer.h"

#include <QAbstractItemView>
#include <QMenu>

#include <functional>

namespace {

using namespace std::chrono_literals;
using platform::RunLoop;

class PopupPoll;

struct PopupCase {
    const char *name;
    std::function<QWidget *(PopupPoll &)> open; // shows the pop-up and returns it
    std::function<void(PopupPoll &)> close;
};

void PrintTo(const PopupCase &c, std::ostream *os) {
    *os << c.name;
}

// The diagnostic window and a plain menu, with a poll timer in the main run
// loop whose clock the test steps.
class PopupPoll : public DiagnosticWindowTest, public testing::WithParamInterface<PopupCase> {
public:
    void SetUp() override {
        ASSERT_TRUE(open(/*allowSharing=*/false));
        menu = std::make_unique<QMenu>();
        menu->addAction("Status: ");
    }

    QComboBox &reasonList() { return *controller->reasonPopupButton; }
    void destroyWindow() { controller.reset(); }

    std::unique_ptr<QMenu> menu;
    SteppedTimer poll{RunLoop::main()};
};

TEST_P(PopupPoll, NoPollWhileOpenOneRightAfterAndThenOnSchedule) {
    poll.advance(5s);
    QWidget *popup = GetParam().open(*this);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    for (int i = 0; i < 3; ++i) {
        poll.advance(10s); // open from 5 s to 35 s
    }
    EXPECT_EQ(poll.ticks, 0) << "no poll while the pop-up is open";

    GetParam().close(*this);
    SteppedTimer::settle();
    EXPECT_EQ(poll.ticks, 1) << "the missed ticks at 10, 20 and 30 s fire once";
    EXPECT_EQ(poll.timer.nextFireDate(), poll.start + 40s);
    poll.advance(4s);
    EXPECT_EQ(poll.ticks, 1);
    poll.advance(1s);
    EXPECT_EQ(poll.ticks, 2) << "back on the schedule counted from the timer's creation";
}

QWidget *openReasonList(PopupPoll &t) {
    t.reasonList().showPopup();
    return t.reasonList().view()->window();
}

QWidget *openPlainMenu(PopupPoll &t) {
    t.menu->popup(QPoint(10, 10));
    return t.menu.get();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPoll,
    testing::Values(PopupCase{"ReasonList", openReasonList,
                              [](PopupPoll &t) { t.reasonList().hidePopup(); }},
                    PopupCase{"ReasonListGoesWithItsWindow", openReasonList,
                              [](PopupPoll &t) { t.destroyWindow(); }},
                    PopupCase{"PlainMenu", openPlainMenu, [](PopupPoll &t) { t.menu->hide(); }},
                    PopupCase{"PlainMenuDestroyedWhileOpen", openPlainMenu,
                              [](PopupPoll &t) { t.menu.reset(); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
