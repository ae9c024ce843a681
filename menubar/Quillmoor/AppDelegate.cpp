/*
 * Registers AppDelegate under the class name the main interface file uses, and connects one shared
 * SystemStatus model to a tray status item, an optional menu and a diagnostic window controller
 * made on first use. awakeFromNib starts a repeating 10-second timer and polls once at once; each
 * poll updates the model, sets the tray image and retitles up to four leading menu actions. The
 * diagnostic controller comes from a replaceable factory and gets the same shared model before its
 * first showing, so the window reads the state the tray shows.
 */
#include "AppDelegate.h"

#include "Application.h"
#include "Bundle.h"
#include "InterfaceFile.h"
#include "MenuItem.h"
#include "RepeatingTimer.h"
#include "StatusItem.h"
#include "brevanelib.h"

#include <QAction>

#include <chrono>

namespace {

// The main interface file names the delegate by this class name.
const platform::RegisterObject<AppDelegate> registerAppDelegate("AppDelegate");

constexpr std::chrono::seconds kPollInterval{10};

} // namespace

// The default delegate asks trayIconStatus; the other constructor lets a different source be
// given.
AppDelegate::AppDelegate() : AppDelegate(trayIconStatus) {}

AppDelegate::AppDelegate(SystemStatus::StatusSource source)
    : systemStatus_(std::make_shared<SystemStatus>(std::move(source))),
      makeController_([](const QString &nibName) {
          return std::make_unique<DiagnosticToolWindowController>(nibName);
      }) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    // The timer comes first, so its immediate poll runs while statusItem_ is still null and skips
    // the image; the image set below then comes from the already updated model.
    startTimer();
    statusItem_ = std::make_unique<platform::StatusItem>();
    statusItem_->button()->setImage(
        platform::Bundle::main().imageNamed(systemStatus_->statusImageName));
    // menu is a QPointer, null when the interface file left the outlet out or the menu is gone;
    // the tray item then has no menu.
    if (menu) {
        statusItem_->setMenu(menu);
    }
}

void AppDelegate::applicationDidFinishLaunching(QObject *) {}

void AppDelegate::applicationWillTerminate(QObject *) {}

bool AppDelegate::applicationSupportsSecureRestorableState(QObject *) {
    return true;
}

void AppDelegate::diagnosticToolButtonAction(QObject *) {
    // Later presses reuse the controller and run its set-up again, so the settings show the
    // current model rather than those of the first opening.
    if (diagnosticToolWindowController_) {
        refreshDiagnosticToolWindow();
    } else {
        showDiagnosticToolWindow();
    }
    platform::activateIgnoringOtherApps(diagnosticToolWindowController_->window());
}

void AppDelegate::refreshDiagnosticToolWindow() {
    diagnosticToolWindowController_->setupDiagnosticSettings();
    diagnosticToolWindowController_->showWindow(nullptr);
}

void AppDelegate::showDiagnosticToolWindow() {
    diagnosticToolWindowController_ = makeController_(QStringLiteral("DiagnosticToolWindow"));
    // The window's set-up reads the sharing permission from the model, so
    // the model must be in place before the first showing.
    diagnosticToolWindowController_->systemStatus = systemStatus_;
    diagnosticToolWindowController_->showWindow(nullptr);
}

void AppDelegate::startTimer() {
    // A second call would add a second timer and an extra immediate poll.
    if (timer_) {
        return;
    }
    timer_ = std::make_unique<platform::RepeatingTimer>(kPollInterval, [this] { fireTimer(); });
    // Polls at once so the model and the menu do not wait 10 seconds for their first values.
    fireTimer();
}

void AppDelegate::fireTimer() {
    systemStatus_->update();
    if (statusItem_) {
        statusItem_->button()->setImage(
            platform::Bundle::main().imageNamed(systemStatus_->statusImageName));
    }
    if (!menu) {
        return;
    }
    const SystemStatus &status = *systemStatus_;
    // The order matches the menu's first four actions; for example, isRunning false gives "Status:
    // Offline".
    const QString titles[] = {
        QStringLiteral("Status: ") +
            (status.isRunning ? QStringLiteral("Online") : QStringLiteral("Offline")),
        QStringLiteral("Version: ") + status.version,
        QStringLiteral("Hostname: ") + status.hostname,
        QStringLiteral("Last Sync: ") + status.lastSync,
    };
    const QList<QAction *> items = menu->actions();
    // A menu with fewer than four actions gets only those retitled; actions past the fourth are
    // never touched.
    for (int position = 0; position < 4; ++position) {
        if (position < items.size()) {
            platform::setMenuItemTitle(items[position], titles[position]);
        }
    }
}
