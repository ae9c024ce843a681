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
    // Outlets, connected by name from the window's interface file. No
    // operation reads the folder box, so the file may leave it out.
    Q_CLASSINFO("optionalOutlets", "openFolderCheckbox")
    Q_PROPERTY(QWidget *DiagnosticSettingsView READ DiagnosticSettingsViewOutlet WRITE
                   setDiagnosticSettingsViewOutlet)
    Q_PROPERTY(platform::ButtonCell *shareDiagnosticsLabel READ shareDiagnosticsLabelOutlet WRITE
                   setShareDiagnosticsLabelOutlet)
    Q_PROPERTY(
        platform::LayoutConstraint *diagnosticsButtonWidthConstraint READ
            diagnosticsButtonWidthConstraintOutlet WRITE setDiagnosticsButtonWidthConstraintOutlet)
    Q_PROPERTY(QAbstractButton *runDiagnosticsButton READ runDiagnosticsButtonOutlet WRITE
                   setRunDiagnosticsButtonOutlet)
    Q_PROPERTY(
        platform::ProgressIndicator *diagnosticSettingsLoadingSpinner READ
            diagnosticSettingsLoadingSpinnerOutlet WRITE setDiagnosticSettingsLoadingSpinnerOutlet)
    Q_PROPERTY(ReasonTextField *diagnosticReasonTextField READ diagnosticReasonTextFieldOutlet WRITE
                   setDiagnosticReasonTextFieldOutlet)
    Q_PROPERTY(QLabel *reasonCharacterCountLabel READ reasonCharacterCountLabelOutlet WRITE
                   setReasonCharacterCountLabelOutlet)
    Q_PROPERTY(QCheckBox *openFolderCheckbox READ openFolderCheckboxOutlet WRITE
                   setOpenFolderCheckboxOutlet)
    Q_PROPERTY(QCheckBox *uploadReportCheckbox READ uploadReportCheckboxOutlet WRITE
                   setUploadReportCheckboxOutlet)
    Q_PROPERTY(QWidget *diagnosticReasonView READ diagnosticReasonViewOutlet WRITE
                   setDiagnosticReasonViewOutlet)
    Q_PROPERTY(
        QComboBox *reasonPopupButton READ reasonPopupButtonOutlet WRITE setReasonPopupButtonOutlet)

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

    // Outlet accessors, for the interface file.
    QWidget *DiagnosticSettingsViewOutlet() const { return DiagnosticSettingsView; }
    void setDiagnosticSettingsViewOutlet(QWidget *value) { DiagnosticSettingsView = value; }
    platform::ButtonCell *shareDiagnosticsLabelOutlet() const { return shareDiagnosticsLabel; }
    void setShareDiagnosticsLabelOutlet(platform::ButtonCell *value) {
        shareDiagnosticsLabel = value;
    }
    platform::LayoutConstraint *diagnosticsButtonWidthConstraintOutlet() const {
        return diagnosticsButtonWidthConstraint;
    }
    void setDiagnosticsButtonWidthConstraintOutlet(platform::LayoutConstraint *value) {
        diagnosticsButtonWidthConstraint = value;
    }
    QAbstractButton *runDiagnosticsButtonOutlet() const { return runDiagnosticsButton; }
    void setRunDiagnosticsButtonOutlet(QAbstractButton *value) { runDiagnosticsButton = value; }
    platform::ProgressIndicator *diagnosticSettingsLoadingSpinnerOutlet() const {
        return diagnosticSettingsLoadingSpinner;
    }
    void setDiagnosticSettingsLoadingSpinnerOutlet(platform::ProgressIndicator *value) {
        diagnosticSettingsLoadingSpinner = value;
    }
    ReasonTextField *diagnosticReasonTextFieldOutlet() const { return diagnosticReasonTextField; }
    void setDiagnosticReasonTextFieldOutlet(ReasonTextField *value) {
        diagnosticReasonTextField = value;
    }
    QLabel *reasonCharacterCountLabelOutlet() const { return reasonCharacterCountLabel; }
    void setReasonCharacterCountLabelOutlet(QLabel *value) { reasonCharacterCountLabel = value; }
    QCheckBox *openFolderCheckboxOutlet() const { return openFolderCheckbox; }
    void setOpenFolderCheckboxOutlet(QCheckBox *value) { openFolderCheckbox = value; }
    QCheckBox *uploadReportCheckboxOutlet() const { return uploadReportCheckbox; }
    void setUploadReportCheckboxOutlet(QCheckBox *value) { uploadReportCheckbox = value; }
    QWidget *diagnosticReasonViewOutlet() const { return diagnosticReasonView; }
    void setDiagnosticReasonViewOutlet(QWidget *value) { diagnosticReasonView = value; }
    QComboBox *reasonPopupButtonOutlet() const { return reasonPopupButton; }
    void setReasonPopupButtonOutlet(QComboBox *value) { reasonPopupButton = value; }

    QPointer<QWidget> DiagnosticSettingsView;
    QPointer<platform::ButtonCell> shareDiagnosticsLabel;
    QPointer<platform::LayoutConstraint> diagnosticsButtonWidthConstraint;
    QPointer<QAbstractButton> runDiagnosticsButton;
    QPointer<platform::ProgressIndicator> diagnosticSettingsLoadingSpinner;
    QPointer<ReasonTextField> diagnosticReasonTextField;
    QPointer<QLabel> reasonCharacterCountLabel;
    QPointer<QCheckBox> openFolderCheckbox;
    QPointer<QCheckBox> uploadReportCheckbox;
    QPointer<QWidget> diagnosticReasonView;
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
