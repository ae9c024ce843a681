// The poll waits while any pop-up of the application is open, not only the
// status menu: the main run loop leaves its default mode for each of them.
#include "RepeatingTimer.h"
#include "diagnostic_window_fixture.h"

#include <QAbstractItemView>
#include <QMenu>

#include <functional>

namespace {

using namespace std::chrono_literals;
using platform::RepeatingTimer;
using platform::RunLoop;
using platform::TimerSchedule;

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
        open(/*allowSharing=*/false);
        menu = std::make_unique<QMenu>();
        menu->addAction("Status: ");
        timer = std::make_unique<RepeatingTimer>(
            10s, [this] { ++ticks; }, RunLoop::main(), [this] { return now; });
    }

    // Moves the clock; the loop then serves the timer, as its Qt timer would
    // when the time came, and handles whatever is posted.
    void advance(std::chrono::seconds by) {
        now += by;
        timer->serve();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }

    QComboBox &reasonList() { return *controller->reasonPopupButton; }
    void destroyWindow() { controller.reset(); }

    const TimerSchedule::TimePoint start = TimerSchedule::TimePoint{} + 500s;
    TimerSchedule::TimePoint now = start;
    int ticks = 0;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<RepeatingTimer> timer;
};

TEST_P(PopupPoll, NoPollWhileOpenOneRightAfterAndThenOnSchedule) {
    advance(5s);
    QWidget *popup = GetParam().open(*this);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    for (int i = 0; i < 3; ++i) {
        advance(10s); // open from 5 s to 35 s
    }
    EXPECT_EQ(ticks, 0) << "no poll while the pop-up is open";

    GetParam().close(*this);
    settle();
    EXPECT_EQ(ticks, 1) << "the missed ticks at 10, 20 and 30 s fire once";
    EXPECT_EQ(timer->nextFireDate(), start + 40s);
    advance(4s);
    EXPECT_EQ(ticks, 1);
    advance(1s);
    EXPECT_EQ(ticks, 2) << "back on the schedule counted from the timer's creation";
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
