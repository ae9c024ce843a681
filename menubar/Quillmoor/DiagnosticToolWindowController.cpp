/*
 * Drives the diagnostic tool window. It loads the interface file on first use, fills the reason
 * popup, and enables the run button only once a reason is chosen or, for the last entry, typed.
 * Running shows a spinner, waits half a second, and then calls the run service. It then opens the
 * Downloads folder and, when sharing is allowed and the checkbox is ticked, uploads the archive.
 * All outside effects go through Services, so a set other than Services::system() can be passed to
 * the second constructor.
 */
#include "DiagnosticToolWindowController.h"

#include "Actions.h"
#include "Bundle.h"
#include "GraphemeText.h"
#include "InterfaceFile.h"
#include "Window.h"

#include <QTimer>

namespace {

// These are the run button's widths when idle and when the spinner shows; showLoadingSpinner and
// hideLoadingSpinner switch between them.
constexpr double kIdleButtonWidth = 125.0;
constexpr double kBusyButtonWidth = 147.0;
// This is the delay between the click and the run, during which the spinner already shows.
constexpr int kRunDelayMilliseconds = 500;

} // namespace

DiagnosticToolWindowController::DiagnosticToolWindowController(const QString &windowNibName)
    : DiagnosticToolWindowController(windowNibName, Services::system()) {}

DiagnosticToolWindowController::DiagnosticToolWindowController(QString windowNibName,
                                                               Services services)
    : windowNibName_(std::move(windowNibName)), services_(std::move(services)) {}

DiagnosticToolWindowController::~DiagnosticToolWindowController() = default;

QWidget *DiagnosticToolWindowController::window() {
    // A file that does not load has named its faults; loading it again on
    // every use would only repeat them.
    if (!window_ && !windowLoadTried_) {
        // The flag is set before loading, so a failed load is not tried again.
        windowLoadTried_ = true;
        window_.reset(platform::loadInterfaceFile(windowNibName_, this));
        if (window_) {
            platform::setWindowController(window_.get(), this);
            // windowDidLoad runs once, and only when the file loaded.
            windowDidLoad();
        }
    }
    return window_.get();
}

void DiagnosticToolWindowController::showWindow(QObject *) {
    QWidget *shown = window();
    if (shown == nullptr) {
        return;
    }
    platform::makeKeyAndOrderFront(shown);
}

void DiagnosticToolWindowController::windowDidLoad() {
    // Index 0 is a placeholder that keeps the run button disabled. The last entry is found as
    // size() - 1 by both the layout code and the run code, so any new reason belongs between these
    // two.
    reasonDataArray = {
        QStringLiteral("Select a reason"),
        QStringLiteral("Roaming client shows a status of \"Offline\""),
        QStringLiteral("Roaming client shows a status of \"Online\" but is not blocking domains"),
        QStringLiteral("Roaming client blocks some domains per policy but not others"),
        QStringLiteral("Local domains are not accessible"),
        QStringLiteral("Degraded performance on device when roaming client is running"),
        QStringLiteral("Conflict with VPN or other network tools"),
        QStringLiteral("Other"),
    };
    setupDiagnosticSettings();
    setShareDiagnosticsLabel();
    hideLoadingSpinner();
    runDiagnosticsButton->setEnabled(false);
    diagnosticReasonTextField->setDelegate(this);
    diagnosticReasonTextField->hide();
    diagnosticReasonView->hide();
    // The counter starts at "0 / " followed by the limit.
    setCountLabel(0);
    reasonPopupButton->clear();
    reasonPopupButton->addItems(reasonDataArray);
    reasonPopupButton->setCurrentIndex(0);
}

void DiagnosticToolWindowController::updateWindowLayout() {
    const int selected = reasonPopupButton->currentIndex();
    // With the eight entries here, index 7 shows the text field and needs text, and index 0
    // disables the button.
    if (selected == reasonDataArray.size() - 1) {
        diagnosticReasonTextField->show();
        diagnosticReasonView->show();
        runDiagnosticsButton->setEnabled(!diagnosticReasonTextField->stringValue().isEmpty());
    } else {
        diagnosticReasonTextField->hide();
        diagnosticReasonView->hide();
        runDiagnosticsButton->setEnabled(selected > 0);
    }
}

void DiagnosticToolWindowController::ReasonPopupSelectionChange(QObject *) {
    updateWindowLayout();
}

void DiagnosticToolWindowController::setupDiagnosticSettings() {
    if (!window_) {
        return; // the interface file did not load; there is nothing to set up
    }
    // A null systemStatus hides the sharing view.
    showingShareView = systemStatus && systemStatus->allowSharingDiagnostics;
    DiagnosticSettingsView->setVisible(showingShareView);
    updateWindowLayout();
}

void DiagnosticToolWindowController::setShareDiagnosticsLabel() {
    const QString bundleName = platform::Bundle::main()
                                   .objectForInfoDictionaryKey(QStringLiteral("CFBundleName"))
                                   .toString();
    // The bundle name picks the label's wording.
    shareDiagnosticsLabel->setTitle(bundleName == QLatin1String("Brevane")
                                        ? QStringLiteral("Share diagnostics with support")
                                        : QStringLiteral("Share diagnostics with Vornquist"));
}

void DiagnosticToolWindowController::showLoadingSpinner() {
    diagnosticsButtonWidthConstraint->setConstant(kBusyButtonWidth);
    diagnosticSettingsLoadingSpinner->show();
    diagnosticSettingsLoadingSpinner->startAnimation();
}

void DiagnosticToolWindowController::hideLoadingSpinner() {
    diagnosticsButtonWidthConstraint->setConstant(kIdleButtonWidth);
    diagnosticSettingsLoadingSpinner->hide();
    diagnosticSettingsLoadingSpinner->stopAnimation();
}

void DiagnosticToolWindowController::setCountLabel(int count) {
    reasonCharacterCountLabel->setText(
        QStringLiteral("%1 / %2").arg(count).arg(maxReasonTextLength));
}

void DiagnosticToolWindowController::controlTextDidChange(QObject *control) {
    auto *field = qobject_cast<ReasonTextField *>(control);
    if (field == nullptr) {
        return;
    }
    const QString text = field->stringValue();
    // Graphemes are counted, not UTF-16 units, so an emoji made of several code points counts as
    // one.
    const int count = graphemeCount(text);
    if (count < maxReasonTextLength) {
        setCountLabel(count);
    } else {
        if (count > maxReasonTextLength) {
            // The field is cut to the UTF-16 length of the first maxReasonTextLength graphemes, so
            // a cluster is never split. With a limit of 3, "abcd" gives "abc", and truncate(3).
            field->truncate(static_cast<int>(firstGraphemes(text, maxReasonTextLength).size()));
        }
        setCountLabel(maxReasonTextLength);
    }
    // This reads the field after any truncation.
    runDiagnosticsButton->setEnabled(!field->stringValue().isEmpty());
}

bool DiagnosticToolWindowController::doCommandBySelector(ReasonTextField *control,
                                                         const QByteArray &selector) {
    // Returning true marks the command handled, so Return adds a line break to the reason instead
    // of ending the edit.
    if (selector == "insertNewline:") {
        control->insertNewlineIgnoringFieldEditor(this);
        return true;
    }
    return false;
}

void DiagnosticToolWindowController::DiagnosticToolRunAction(QObject *) {
    showLoadingSpinner();
    const int selected = reasonPopupButton->currentIndex();
    // The last entry uses the typed text, which follows the same size() - 1 rule as
    // updateWindowLayout.
    const QString reason = selected == reasonDataArray.size() - 1
                               ? diagnosticReasonTextField->stringValue()
                               : reasonDataArray.value(selected);
    // The controller lives as long as the application, so the delayed run
    // always finds it.
    QTimer::singleShot(kRunDelayMilliseconds, this, [this, reason] { runDiagnostics(reason); });
}

void DiagnosticToolWindowController::runDiagnostics(const QString &reason) {
    // A run started from the window is never remote and has no report ID.
    const std::optional<QUrl> archive = services_.runReport(false, reason, QString());
    // The Downloads folder is opened even when no archive was made. With no known folder, the path
    // is empty.
    services_.openURL(QUrl::fromLocalFile(services_.downloadsDirectory()));
    if (systemStatus && systemStatus->allowSharingDiagnostics &&
        uploadReportCheckbox->checkState() == Qt::Checked && archive) {
        // The upload needs an archive as well as both sharing settings.
        services_.upload(*archive, false, QString());
    }
    // The spinner is hidden only after the run and the upload start have returned.
    hideLoadingSpinner();
}
