/*
 * Drives AppDelegate through start-up and timer polls, with a StatusText source whose record text
 * each test sets. The tests check the status icon's image name, the menu titles and the diagnostic
 * tool window the delegate opens. start() creates the delegate and loads the MainMenu interface
 * file, optionally connects the two, then calls awakeFromNib, which makes one poll. fireTimer()
 * stands for each later poll. Parameterised cases check that reported values reach menu items as
 * literal text, and that choosing the diagnostic item again restores a minimised, maximised or
 * covered window.
 */
#include "AppDelegate.h"
#include "Bundle.h"
#include "InterfaceFile.h"
#include "MenuItem.h"
#include "RepeatingTimer.h"
#include "StatusItem.h"
#include "diagnostic_window_fixture.h"
#include "qt_printers.h"
#include "status_text.h"

#include <QHash>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Reads titles through platform::menuItemTitle, one per action in menu order, so separators appear
// as the empty strings in the expected lists.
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
    // UTC is fixed so that a sync time of 23:30 at offset -0700 is expected as 06:30 on the
    // following day.
    void SetUp() override { ::setenv("TZ", "UTC", 1); }

    // Callers stop when it fails: the tests read the menu it loads.
    testing::AssertionResult start(bool connectMenu = true) {
        // Each call makes a fresh delegate over the shared source; assigning the unique_ptr
        // destroys any earlier one.
        delegate = std::make_unique<AppDelegate>(source);
        // The fixture owns the loaded object; the cast yields null when the file does not load or
        // its top object is not a QMenu.
        menu.reset(qobject_cast<QMenu *>(
            platform::loadInterfaceFile(QStringLiteral("MainMenu"), nullptr)));
        if (menu == nullptr) {
            return testing::AssertionFailure() << "the main menu did not load";
        }
        // A wrong delegate name is reported but does not stop start-up.
        EXPECT_EQ(menu->property("applicationDelegate").toString(), "AppDelegate");
        // Skipping the connection leaves the status item without a menu, which the no-menu test
        // relies on.
        if (connectMenu) {
            EXPECT_TRUE(platform::connectInterface(delegate.get(), menu.get(), "MainMenu"));
        }
        // Runs last, after the connection, and makes the one start-up poll counted in
        // source.calls.
        delegate->awakeFromNib();
        return testing::AssertionSuccess();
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
    ASSERT_TRUE(start());

    EXPECT_EQ(*source.calls, 1) << "one poll during start-up";
    EXPECT_EQ(imageName(), "iconOn");
    EXPECT_FALSE(delegate->statusItem()->button()->image()->icon.isNull());
    EXPECT_EQ(delegate->statusItem()->menu(), menu.get());
    // The first four titles come from the record; the rest come from the interface file.
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Status: Online", "Version: 3.1.4", "Hostname: office-mac",
                           "Last Sync: 2024-07-02 06:30:00", "", "Diagnostic Tool…", "", "Quit"}));
    ASSERT_NE(delegate->timer(), nullptr);
    // The check allows up to one second of start-up before the first tick, which must be due
    // within 10 s from now.
    const auto untilFirstTick =
        delegate->timer()->nextFireDate() - std::chrono::steady_clock::now();
    EXPECT_GT(untilFirstTick, 9s);
    EXPECT_LE(untilFirstTick, 10s);
}

TEST_F(AppDelegateTest, DaemonNotAnsweringShowsOfflineWithTheInfoFileValues) {
    *source.text = statusRecord("status query to 127.0.0.1:53 failed: connection refused", "2.9",
                                "from-info", "", false);
    ASSERT_TRUE(start());
    EXPECT_EQ(imageName(), "iconOff");
    EXPECT_EQ(titles(menu.get()).mid(0, 4), (QStringList{"Status: Offline", "Version: 2.9",
                                                         "Hostname: from-info", "Last Sync: "}));
}

TEST_F(AppDelegateTest, PollThatDoesNotDecodeChangesNothing) {
    *source.text = statusRecord("", "1.0", "h", "", true);
    ASSERT_TRUE(start());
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
    ASSERT_TRUE(start());
    // The Diagnostic Tool item is disabled so that the test can see polls never touch items past
    // the first four.
    menu->actions().at(5)->setEnabled(false);

    *source.text = statusRecord("", "", "R&D laptop", "", false);
    delegate->fireTimer();
    EXPECT_EQ(imageName(), "iconOff");
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Status: Offline", "Version: ", "Hostname: R&D laptop",
                           "Last Sync: ", "", "Diagnostic Tool…", "", "Quit"}));
    EXPECT_FALSE(menu->actions().at(5)->isEnabled()) << "only the four titles are touched";
}

// What the daemon reports reaches the menu as text to show, not as markup:
// Qt reads '&' as a mnemonic marker and draws what follows a tab in the
// shortcut column.
struct LineTextCase {
    const char *name;
    // These are JSON escapes: "\\t" in C++ reaches the JSON as \t, which decodes to a tab.
    const char *versionJson; // as the status record's JSON string holds it
    // Each tab becomes one space and each '&' is doubled; other control characters and non-ASCII
    // text pass unchanged.
    QString itemText;        // what the menu item is given to draw
};

void PrintTo(const LineTextCase &c, std::ostream *os) {
    *os << c.name;
}

class MenuLineText : public AppDelegateTest, public testing::WithParamInterface<LineTextCase> {};

TEST_P(MenuLineText, ValueIsShownAsItIs) {
    *source.text = statusRecord("", GetParam().versionJson, "h", "", true);
    ASSERT_TRUE(start());
    // Index 1 is the version line.
    const QAction *line = menu->actions().at(1);
    EXPECT_EQ(line->text(), GetParam().itemText);
}

// For example, "\t2.0\t\t" gives "Version:  2.0  " (one space per tab), and "R&D &&" gives "R&&D
// &&&&".
INSTANTIATE_TEST_SUITE_P(Cases, MenuLineText,
                         testing::Values(LineTextCase{"Tab", "1.0\\tbeta", "Version: 1.0 beta"},
                                         LineTextCase{"TabsAtTheEnds", "\\t2.0\\t\\t",
                                                      "Version:  2.0  "},
                                         LineTextCase{"Ampersand", "R&D &&", "Version: R&&D &&&&"},
                                         LineTextCase{"OtherControlCharacters", "a\\u0001b\\nc\\rd",
                                                      "Version: a\u0001b\nc\rd"},
                                         LineTextCase{"NonAscii", "Zürich 東京 🙂",
                                                      "Version: Zürich 東京 🙂"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, MenuWithThreeItemsGetsThreeTitles) {
    *source.text = statusRecord("", "5", "h", "", true);
    // The delegate is built by hand with a plain three-action menu assigned to its menu member,
    // bypassing the interface file; only as many lines as there are items get titles, so Last Sync
    // is dropped.
    delegate = std::make_unique<AppDelegate>(source);
    menu = std::make_unique<QMenu>();
    menu->addAction("a");
    menu->addAction("b");
    menu->addAction("c");
    delegate->menu = menu.get();
    delegate->awakeFromNib();
    delegate->fireTimer();
    EXPECT_EQ(titles(menu.get()), (QStringList{"Status: Online", "Version: 5", "Hostname: h"}));
}

TEST_F(AppDelegateTest, WithoutAMenuTheIconStillFollowsTheModel) {
    *source.text = statusRecord("", "", "", "", true);
    ASSERT_TRUE(start(/*connectMenu=*/false));
    EXPECT_EQ(delegate->statusItem()->menu(), nullptr);
    EXPECT_EQ(imageName(), "iconOn");
    *source.text = statusRecord("", "", "", "", false);
    delegate->fireTimer();
    EXPECT_EQ(imageName(), "iconOff");
}

// Relative luminance of a colour, as contrast ratios are reckoned.
double luminance(QColor colour) {
    // Applies the sRGB transfer curve: channel values up to 0.03928 scale linearly, larger ones
    // follow the 2.4 power; for example, 0.5 gives about 0.214.
    const auto linear = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Sums the weighted channels, so white gives 1.0 and black gives 0.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// Contrast ratio of the text drawn in `area`: its most common colour is the
// background, the colour farthest from it the text.
double textContrast(const QImage &image, const QRect &area) {
    QHash<QRgb, int> counts;
    // bottom() and right() are inclusive, so the loop counts the area's edge pixels too.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // counts.value returns 0 for an absent key, so the first colour seen takes over; on a tie the
    // colour reached first in hash order stays.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    const double back = luminance(QColor(background));
    // Starting the text at the background's own value makes an area of one colour give a ratio of
    // 1.
    double text = back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (std::abs(luminance(QColor(it.key())) - back) > std::abs(text - back)) {
            text = luminance(QColor(it.key()));
        }
    }
    // Divides the lighter value by the darker, each plus 0.05; black on white gives 1.05 / 0.05 =
    // 21.
    return (std::max(back, text) + 0.05) / (std::min(back, text) + 0.05);
}

// The default style dims disabled items well below the 4.5:1 of normal text;
// the information lines must read like the rest of the menu, yet choosing
// one does nothing.
TEST_F(AppDelegateTest, InformationLinesReadAsNormalTextAndDoNothing) {
    *source.text = statusRecord("", "3.1.4", "office-mac", "2024-07-01T23:30:00-0700", true);
    ASSERT_TRUE(start());
    // Popping up lays the menu out at its shown size before it is grabbed; the image and the
    // action rectangles are read after it is hidden.
    menu->popup(QPoint(0, 0));
    const QImage image = menu->grab().toImage();
    menu->hide();
    const QList<QAction *> items = menu->actions();
    // Quit, the last item, is the reference for normal enabled text.
    EXPECT_GE(textContrast(image, menu->actionGeometry(items.last())), 4.5) << "Quit";
    for (int position = 0; position < 4; ++position) {
        EXPECT_GE(textContrast(image, menu->actionGeometry(items[position])), 4.5)
            << titles(menu.get())[position].toStdString();
    }

    const QStringList before = titles(menu.get());
    // Triggering any information line must change nothing: the titles stay, no controller is made
    // and no poll runs.
    for (int position = 0; position < 4; ++position) {
        items[position]->trigger();
    }
    EXPECT_EQ(titles(menu.get()), before);
    EXPECT_EQ(delegate->diagnosticToolWindowController(), nullptr);
    EXPECT_EQ(*source.calls, 1) << "no poll";
}

// Opening the diagnostic tool from the menu, with a controller whose
// services only record.
class OpeningTheDiagnosticTool : public AppDelegateTest {
protected:
    // The base SetUp runs first for the time zone; a failed start stops the test before the
    // factory is installed.
    void SetUp() override {
        AppDelegateTest::SetUp();
        *source.text = statusRecord("", "1", "h", "", true, /*sharing=*/true);
        ASSERT_TRUE(start());
        // The factory records each nib name, builds the controller over the recording services and
        // notes whether the window was already loaded.
        delegate->setDiagnosticToolWindowControllerFactory([this](const QString &nibName) {
            nibNames << nibName;
            auto controller =
                std::make_unique<DiagnosticToolWindowController>(nibName, recorded.services());
            // This is read before the controller is handed back, so it tells whether creation
            // alone loaded the window.
            loadedAtCreation = controller->isWindowLoaded();
            return controller;
        });
    }

    // Chooses "Diagnostic Tool…"; callers stop when that did not bring up
    // the window with every outlet set.
    testing::AssertionResult chooseFromTheMenu() {
        // The item is found by object name, not by position.
        for (QAction *item : menu->actions()) {
            if (item->objectName() == "diagnosticToolItem") {
                item->trigger();
                DiagnosticToolWindowController *controller =
                    delegate->diagnosticToolWindowController();
                if (controller == nullptr) {
                    return testing::AssertionFailure() << "choosing the item made no controller";
                }
                return windowIsComplete(*controller);
            }
        }
        return testing::AssertionFailure() << "no diagnostic tool item in the menu";
    }

    QStringList nibNames;
    // Starts true, so a factory that never ran fails the not-loaded check.
    bool loadedAtCreation = true;
    RecordedServices recorded;
};

TEST_F(OpeningTheDiagnosticTool, FirstUseMakesOneControllerWithTheSharedModel) {
    ASSERT_TRUE(chooseFromTheMenu());
    EXPECT_EQ(nibNames, QStringList{"DiagnosticToolWindow"});
    EXPECT_FALSE(loadedAtCreation) << "creating the controller does not load the window";
    DiagnosticToolWindowController *controller = delegate->diagnosticToolWindowController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->windowNibName(), "DiagnosticToolWindow");
    // Compares instances: the controller holds the delegate's own status model.
    EXPECT_EQ(controller->systemStatus, delegate->systemStatus()) << "the same instance";
    ASSERT_TRUE(controller->isWindowLoaded());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_FALSE(controller->DiagnosticSettingsView->isHidden());
}

TEST_F(OpeningTheDiagnosticTool, LaterUsesShowTheSameWindowWithTheCurrentPermission) {
    ASSERT_TRUE(chooseFromTheMenu());
    DiagnosticToolWindowController *controller = delegate->diagnosticToolWindowController();
    // The reason index and the typed text are state that must survive closing and reopening.
    controller->reasonPopupButton->setCurrentIndex(7);
    emit controller->reasonPopupButton->activated(7);
    controller->diagnosticReasonTextField->setFocus();
    QTest::keyClicks(controller->diagnosticReasonTextField, "slow");
    controller->window()->close();

    // A poll withdraws the permission; the window shows it only on reopening.
    *source.text = statusRecord("", "1", "h", "", true, /*sharing=*/false);
    // While the window is closed the poll does not hide the settings view; reopening applies the
    // withdrawn permission.
    delegate->fireTimer();
    EXPECT_FALSE(controller->DiagnosticSettingsView->isHidden());

    ASSERT_TRUE(chooseFromTheMenu());
    EXPECT_EQ(nibNames.size(), 1) << "no second controller";
    EXPECT_EQ(delegate->diagnosticToolWindowController(), controller);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->DiagnosticSettingsView->isHidden());
    EXPECT_EQ(controller->reasonPopupButton->currentIndex(), 7);
    EXPECT_EQ(controller->diagnosticReasonTextField->stringValue(), "slow");
    // Four typed characters give "4 / 512".
    EXPECT_EQ(controller->reasonCharacterCountLabel->text(), "4 / 512");
    EXPECT_TRUE(controller->runDiagnosticsButton->isEnabled());
}

// Choosing the item again while the window is minimised, or behind others,
// brings it back as it was before, in front and active.
struct ReopeningCase {
    const char *name;
    Qt::WindowStates before;
    Qt::WindowStates after;
};

void PrintTo(const ReopeningCase &c, std::ostream *os) {
    *os << c.name;
}

class ReopeningTheDiagnosticTool : public OpeningTheDiagnosticTool,
                                   public testing::WithParamInterface<ReopeningCase> {};

TEST_P(ReopeningTheDiagnosticTool, BringsTheWindowBackInFrontAndActive) {
    ASSERT_TRUE(chooseFromTheMenu());
    QWidget *window = delegate->diagnosticToolWindowController()->window();
    // The window gets the case's state, then another window is made active, so reopening has to
    // raise it and activate it.
    window->setWindowState(GetParam().before);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(window->isActiveWindow());

    ASSERT_TRUE(chooseFromTheMenu());
    // WindowActive is masked out because the check is about the minimised and maximised bits; for
    // example, minimised from maximised must come back maximised.
    EXPECT_EQ(window->windowState() & ~Qt::WindowActive, GetParam().after);
    EXPECT_TRUE(window->isVisible());
    // Activation goes through the window system, so the check waits for it rather than reading it
    // at once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReopeningTheDiagnosticTool,
    testing::Values(ReopeningCase{"Minimised", Qt::WindowMinimized, Qt::WindowNoState},
                    ReopeningCase{"MinimisedFromMaximised",
                                  Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
                    ReopeningCase{"Maximised", Qt::WindowMaximized, Qt::WindowMaximized},
                    ReopeningCase{"BehindAnother", Qt::WindowNoState, Qt::WindowNoState}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
