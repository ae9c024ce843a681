// The diagnostic tool's window: the user picks or types a reason, may tick
// the sharing box, and runs the diagnostic; the archive is uploaded when the
// daemon allows sharing and the box is ticked.
#pragma once

#include "ButtonCell.h"
#include "LayoutConstraint.h"
#include "ProgressIndicator.h"
#include "ReasonTextField.h"
#include "SystemStatus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DiagnosticToolWindowController : public QObject, public TextFieldDelegate {
    Q_OBJECT
    // The interface file may leave out the folder box: no operation reads it.
    Q_CLASSINFO("optionalOutlets", "openFolderCheckbox")

public:
    // What the window starts and opens; the real ones by default, recording
    // fakes in tests.
    struct Services {
        // GenerateDiagnosticReport(isRemoteDiagnostic, reason, reportID):
        // the archive's file URL, or none.
        std::function<std::optional<QUrl>(bool, const QString &, const QString &)> runReport;
        // DiagnosticUpload(uploadUrl, isRemoteDiagnostic, reportID), with
        // `uploadUrl` the archive's file URL as the run returned it; the
        // upload itself takes the local file path.
        std::function<void(const QUrl &, bool, const QString &)> upload;
        // The user's Downloads folder, and opening a folder in the file manager.
        std::function<QString()> downloadsDirectory;
        std::function<void(const QUrl &)> openURL;

        static Services system();
    };

    // Records the interface file's name; the window loads on first showing.
    explicit DiagnosticToolWindowController(const QString &windowNibName);
    DiagnosticToolWindowController(QString windowNibName, Services services);
    ~DiagnosticToolWindowController() override;

    const QString &windowNibName() const { return windowNibName_; }
    bool isWindowLoaded() const { return window_ != nullptr; }
    // The window, loaded on first use; null when its interface file does not
    // load, and then showWindow and setupDiagnosticSettings do nothing.
    QWidget *window();
    // Loads the window on first use and shows it in front as the key window.
    void showWindow(QObject *sender);

    // Actions of the window's interface file.
    Q_INVOKABLE void ReasonPopupSelectionChange(QObject *sender);
    Q_INVOKABLE void DiagnosticToolRunAction(QObject *sender);

    // Shows the settings area when the status model allows sharing.
    void setupDiagnosticSettings();
    void setShareDiagnosticsLabel();
    void showLoadingSpinner();
    void hideLoadingSpinner();

    void controlTextDidChange(QObject *control) override;
    bool doCommandBySelector(ReasonTextField *control, const QByteArray &selector) override;

    // Outlets, set by name from the window's interface file: each a property
    // for the file and a weak reference, since the window's views own the
    // controls.
    Q_PROPERTY(QWidget *DiagnosticSettingsView MEMBER DiagnosticSettingsView)
    QPointer<QWidget> DiagnosticSettingsView;
    Q_PROPERTY(platform::ButtonCell *shareDiagnosticsLabel MEMBER shareDiagnosticsLabel)
    QPointer<platform::ButtonCell> shareDiagnosticsLabel;
    Q_PROPERTY(platform::LayoutConstraint *diagnosticsButtonWidthConstraint MEMBER
                   diagnosticsButtonWidthConstraint)
    QPointer<platform::LayoutConstraint> diagnosticsButtonWidthConstraint;
    Q_PROPERTY(QAbstractButton *runDiagnosticsButton MEMBER runDiagnosticsButton)
    QPointer<QAbstractButton> runDiagnosticsButton;
    Q_PROPERTY(platform::ProgressIndicator *diagnosticSettingsLoadingSpinner MEMBER
                   diagnosticSettingsLoadingSpinner)
    QPointer<platform::ProgressIndicator> diagnosticSettingsLoadingSpinner;
    Q_PROPERTY(ReasonTextField *diagnosticReasonTextField MEMBER diagnosticReasonTextField)
    QPointer<ReasonTextField> diagnosticReasonTextField;
    Q_PROPERTY(QLabel *reasonCharacterCountLabel MEMBER reasonCharacterCountLabel)
    QPointer<QLabel> reasonCharacterCountLabel;
    Q_PROPERTY(QCheckBox *openFolderCheckbox MEMBER openFolderCheckbox)
    QPointer<QCheckBox> openFolderCheckbox;
    Q_PROPERTY(QCheckBox *uploadReportCheckbox MEMBER uploadReportCheckbox)
    QPointer<QCheckBox> uploadReportCheckbox;
    Q_PROPERTY(QWidget *diagnosticReasonView MEMBER diagnosticReasonView)
    QPointer<QWidget> diagnosticReasonView;
    Q_PROPERTY(QComboBox *reasonPopupButton MEMBER reasonPopupButton)
    QPointer<QComboBox> reasonPopupButton;

    bool showingShareView = false;
    QStringList reasonDataArray;
    static constexpr int maxReasonTextLength = 512;
    std::shared_ptr<SystemStatus> systemStatus;

private:
    void windowDidLoad();
    void updateWindowLayout();
    void setCountLabel(int count);
    void runDiagnostics(const QString &reason);

    QString windowNibName_;
    Services services_;
    std::unique_ptr<QWidget> window_;
    bool windowLoadTried_ = false;
};
