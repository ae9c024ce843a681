// The application delegate: owns the shared status model, polls it every 10
// seconds and shows it in the tray item and the first four lines of the
// status menu.
#pragma once

#include "DiagnosticToolWindowController.h"
#include "SystemStatus.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>

namespace platform {
class RepeatingTimer;
class StatusItem;
} // namespace platform

class AppDelegate : public QObject {
    Q_OBJECT
    // A main interface file may leave out the menu: the tray item then shows
    // the daemon's state without one.
    Q_CLASSINFO("optionalOutlets", "menu")

public:
    AppDelegate();
    // A delegate whose status model asks `source`; for tests.
    explicit AppDelegate(SystemStatus::StatusSource source);
    ~AppDelegate() override;

    // The outlet that the main interface file sets by name; a weak
    // reference, the file's root owns the menu.
    Q_PROPERTY(QMenu *menu MEMBER menu)
    QPointer<QMenu> menu;

    platform::StatusItem *statusItem() const { return statusItem_.get(); }
    const std::shared_ptr<SystemStatus> &systemStatus() const { return systemStatus_; }
    platform::RepeatingTimer *timer() const { return timer_.get(); }

    // Called once the main interface file's objects exist and the outlets
    // are connected: starts the poll, then shows the tray item.
    Q_INVOKABLE void awakeFromNib();

    Q_INVOKABLE void applicationDidFinishLaunching(QObject *notification);
    Q_INVOKABLE void applicationWillTerminate(QObject *notification);
    Q_INVOKABLE bool applicationSupportsSecureRestorableState(QObject *application);

    // Opens the diagnostic tool window, made on first use, in front.
    Q_INVOKABLE void diagnosticToolButtonAction(QObject *sender);
    void showDiagnosticToolWindow();

    // One poll: update the model, then the tray image and the four lines.
    Q_INVOKABLE void fireTimer();

    DiagnosticToolWindowController *diagnosticToolWindowController() const {
        return diagnosticToolWindowController_.get();
    }

    // How the delegate makes the diagnostic window's controller; tests give
    // it fake services.
    using ControllerFactory =
        std::function<std::unique_ptr<DiagnosticToolWindowController>(const QString &nibName)>;
    void setDiagnosticToolWindowControllerFactory(ControllerFactory factory) {
        makeController_ = std::move(factory);
    }

private:
    void refreshDiagnosticToolWindow();
    void startTimer();

    std::unique_ptr<platform::StatusItem> statusItem_;
    std::unique_ptr<DiagnosticToolWindowController> diagnosticToolWindowController_;
    std::shared_ptr<SystemStatus> systemStatus_;
    std::unique_ptr<platform::RepeatingTimer> timer_;
    ControllerFactory makeController_;
};
