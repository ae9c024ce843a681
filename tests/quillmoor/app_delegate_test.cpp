#include "AppDelegate.h"
#include "Bundle.h"
#include "InterfaceFile.h"
#include "MenuItem.h"
#include "RepeatingTimer.h"
#include "StatusItem.h"
#include "qt_printers.h"
#include "status_text.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

QStringList titles(const QMenu *menu) {
    QStringList result;
    for (const QAction *item : menu->actions()) {
        result << platform::menuItemTitle(item);
    }
    return result;
}

// The delegate with the application's own main interface file, as the
// application main loop sets it up, and a status source the test controls.
class AppDelegateTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("TZ", "UTC", 1); }

    void start(bool connectMenu = true) {
        delegate = std::make_unique<AppDelegate>(source);
        menu.reset(qobject_cast<QMenu *>(
            platform::loadInterfaceFile(QStringLiteral("MainMenu"), nullptr)));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->property("applicationDelegate").toString(), "AppDelegate");
        if (connectMenu) {
            platform::connectOutlets(delegate.get(), menu.get());
            platform::connectActions(menu.get(), delegate.get());
        }
        delegate->awakeFromNib();
    }

    QString imageName() const {
        const auto &image = delegate->statusItem()->button()->image();
        return image ? image->name : QStringLiteral("<none>");
    }

    StatusText source;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, RunningDaemonShowsOnlineRightAfterStartUp) {
    *source.text = statusRecord("", "3.1.4", "office-mac", "2024-07-01T23:30:00-0700", true);
    start();

    EXPECT_EQ(*source.calls, 1) << "one poll during start-up";
    EXPECT_EQ(imageName(), "iconOn");
    EXPECT_FALSE(delegate->statusItem()->button()->image()->icon.isNull());
    EXPECT_EQ(delegate->statusItem()->menu(), menu.get());
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Status: Online", "Version: 3.1.4", "Hostname: office-mac",
                           "Last Sync: 2024-07-02 06:30:00", "", "Quit"}));
    ASSERT_NE(delegate->timer(), nullptr);
    const auto untilFirstTick =
        delegate->timer()->nextFireDate() - std::chrono::steady_clock::now();
    EXPECT_GT(untilFirstTick, 9s);
    EXPECT_LE(untilFirstTick, 10s);
}

TEST_F(AppDelegateTest, DaemonNotAnsweringShowsOfflineWithTheInfoFileValues) {
    *source.text = statusRecord("status query to 127.0.0.1:53 failed: connection refused", "2.9",
                                "from-info", "", false);
    start();
    EXPECT_EQ(imageName(), "iconOff");
    EXPECT_EQ(titles(menu.get()).mid(0, 4), (QStringList{"Status: Offline", "Version: 2.9",
                                                         "Hostname: from-info", "Last Sync: "}));
}

TEST_F(AppDelegateTest, PollThatDoesNotDecodeChangesNothing) {
    *source.text = statusRecord("", "1.0", "h", "", true);
    start();
    const QStringList before = titles(menu.get());

    *source.text = "{\"error\":";
    testing::internal::CaptureStdout();
    delegate->fireTimer();
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("error = "));
    EXPECT_EQ(titles(menu.get()), before);
    EXPECT_EQ(imageName(), "iconOn");
}

TEST_F(AppDelegateTest, EachPollFollowsTheModelAndLeavesLaterItemsAlone) {
    *source.text = statusRecord("", "1.0", "h", "", true);
    start();
    menu->actions().at(5)->setEnabled(false);

    *source.text = statusRecord("", "", "R&D laptop", "", false);
    delegate->fireTimer();
    EXPECT_EQ(imageName(), "iconOff");
    EXPECT_EQ(titles(menu.get()), (QStringList{"Status: Offline", "Version: ",
                                               "Hostname: R&D laptop", "Last Sync: ", "", "Quit"}));
    EXPECT_FALSE(menu->actions().at(5)->isEnabled()) << "only the four titles are touched";
}

TEST_F(AppDelegateTest, MenuWithThreeItemsGetsThreeTitles) {
    *source.text = statusRecord("", "5", "h", "", true);
    delegate = std::make_unique<AppDelegate>(source);
    menu = std::make_unique<QMenu>();
    menu->addAction("a");
    menu->addAction("b");
    menu->addAction("c");
    delegate->setMenu(menu.get());
    delegate->awakeFromNib();
    delegate->fireTimer();
    EXPECT_EQ(titles(menu.get()), (QStringList{"Status: Online", "Version: 5", "Hostname: h"}));
}

TEST_F(AppDelegateTest, WithoutAMenuTheIconStillFollowsTheModel) {
    *source.text = statusRecord("", "", "", "", true);
    start(/*connectMenu=*/false);
    EXPECT_EQ(delegate->statusItem()->menu(), nullptr);
    EXPECT_EQ(imageName(), "iconOn");
    *source.text = statusRecord("", "", "", "", false);
    delegate->fireTimer();
    EXPECT_EQ(imageName(), "iconOff");
}

TEST_F(AppDelegateTest, ApplicationCallbacks) {
    *source.text = statusRecord("", "1", "h", "", true);
    start();
    const QStringList before = titles(menu.get());
    EXPECT_TRUE(delegate->applicationSupportsSecureRestorableState(nullptr));
    delegate->applicationDidFinishLaunching(nullptr);
    delegate->applicationWillTerminate(nullptr);
    EXPECT_EQ(titles(menu.get()), before);
    EXPECT_EQ(*source.calls, 1);
}

TEST(Bundle, UnknownImageNameGivesNoImage) {
    EXPECT_FALSE(platform::Bundle::main().imageNamed("iconMissing").has_value());
    EXPECT_TRUE(platform::Bundle::main().imageNamed("iconOff").has_value());
}

} // namespace
