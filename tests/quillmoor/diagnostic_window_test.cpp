/*
 * Tests the diagnostic window from the user's side: initial state, reason choice, the "Other" text
 * field and its 512-character limit, queued runs, the upload decision, and the sharing label. Most
 * tests call the fixture's open first, because it builds the controller with recording services
 * and shares one status model with them. Runs start after a delay, so tests go through runAndWait
 * or waitUntil before reading recorded.reasons, recorded.uploads or recorded.opened. The
 * parameterised suites take their case names from each case's name field.
 */
#include "Bundle.h"
#include "diagnostic_window_fixture.h"
#include "qt_printers.h"
#include "temp_dir.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>

namespace {

// With sharing off, the first opening shows no text field, reason area, spinner or settings area,
// and the run stays disabled until a reason is chosen.
TEST_F(DiagnosticWindowTest, StateAfterTheFirstOpening) {
    ASSERT_TRUE(open(/*allowSharing=*/false));
    EXPECT_FALSE(controller->runDiagnosticsButton->isEnabled());
    EXPECT_TRUE(controller->diagnosticReasonTextField->isHidden());
    EXPECT_TRUE(controller->diagnosticReasonView->isHidden());
    EXPECT_EQ(countLabel(), "0 / 512");
    EXPECT_TRUE(controller->diagnosticSettingsLoadingSpinner->isHidden());
    EXPECT_FALSE(controller->diagnosticSettingsLoadingSpinner->isAnimating());
    // Both the constraint and the laid-out width are checked, so a constraint that never reaches
    // the layout is also caught.
    EXPECT_EQ(controller->diagnosticsButtonWidthConstraint->constant(), 125.0);
    EXPECT_EQ(controller->runDiagnosticsButton->width(), 125);
    EXPECT_TRUE(controller->DiagnosticSettingsView->isHidden());
    EXPECT_FALSE(controller->showingShareView);
    EXPECT_EQ(controller->shareDiagnosticsLabel->title(), "Share diagnostics with Vornquist");

    QStringList entries;
    for (int i = 0; i < controller->reasonPopupButton->count(); ++i) {
        entries << controller->reasonPopupButton->itemText(i);
    }
    // Position 0 is the placeholder and the last entry is "Other"; chooseOther depends on that
    // last position.
    EXPECT_EQ(
        entries,
        (QStringList{"Select a reason", "Roaming client shows a status of \"Offline\"",
                     "Roaming client shows a status of \"Online\" but is not blocking domains",
                     "Roaming client blocks some domains per policy but not others",
                     "Local domains are not accessible",
                     "Degraded performance on device when roaming client is running",
                     "Conflict with VPN or other network tools", "Other"}));
    EXPECT_EQ(controller->reasonPopupButton->currentIndex(), 0);
    EXPECT_EQ(controller->window()->windowTitle(), "Diagnostic Tool");
}

// The settings area and the showingShareView flag both follow the permission the status model
// reports at opening.
TEST_F(DiagnosticWindowTest, SharingAllowedShowsTheSettingsArea) {
    ASSERT_TRUE(open(/*allowSharing=*/true));
    EXPECT_FALSE(controller->DiagnosticSettingsView->isHidden());
    EXPECT_TRUE(controller->showingShareView);
}

// Positions 1 to 6 are the listed reasons. runAndWait waits for one more recorded reason each
// time, so each pass checks exactly its own run. Going back to 0 disables the run again.
TEST_F(DiagnosticWindowTest, ListedReasonsEnableTheRunAndTravelExactly) {
    ASSERT_TRUE(open(false));
    for (int position = 1; position <= 6; ++position) {
        choose(position);
        EXPECT_TRUE(controller->runDiagnosticsButton->isEnabled()) << position;
        EXPECT_TRUE(controller->diagnosticReasonView->isHidden());
        ASSERT_TRUE(runAndWait()) << position;
        EXPECT_EQ(recorded.reasons.back(), controller->reasonDataArray[position]);
    }
    choose(0);
    EXPECT_FALSE(controller->runDiagnosticsButton->isEnabled());
}

// The text is not trimmed: one space counts as one character and enables the run, and deleting it
// disables the run again.
TEST_F(DiagnosticWindowTest, OtherFollowsTheTypedText) {
    ASSERT_TRUE(open(false));
    chooseOther();
    EXPECT_FALSE(controller->diagnosticReasonTextField->isHidden());
    EXPECT_FALSE(controller->diagnosticReasonView->isHidden());
    EXPECT_FALSE(controller->runDiagnosticsButton->isEnabled()) << "empty reason";

    controller->diagnosticReasonTextField->setFocus();
    QTest::keyClick(controller->diagnosticReasonTextField, Qt::Key_Space);
    EXPECT_EQ(reasonText(), " ");
    EXPECT_EQ(countLabel(), "1 / 512");
    EXPECT_TRUE(controller->runDiagnosticsButton->isEnabled()) << "a space counts";

    QTest::keyClick(controller->diagnosticReasonTextField, Qt::Key_Backspace);
    EXPECT_EQ(countLabel(), "0 / 512");
    EXPECT_FALSE(controller->runDiagnosticsButton->isEnabled());
}

// One paste into the "Other" field: the text already there, the clipboard text, and the text and
// label expected after the paste.
struct LimitCase {
    const char *name;
    QString typedBefore; // already in the field
    QString pasted;      // then pasted with the command key
    QString expectedText;
    const char *expectedLabel;
};
// Lets a failing case be reported by its name rather than as raw bytes.
void PrintTo(const LimitCase &c, std::ostream *os) {
    *os << c.name;
}

class ReasonLimit : public DiagnosticWindowTest, public testing::WithParamInterface<LimitCase> {};

// The earlier text is set directly, not typed, so only the paste meets the limit.
TEST_P(ReasonLimit, CountsAndCutsByUserPerceivedCharacters) {
    const LimitCase &c = GetParam();
    ASSERT_TRUE(open(false));
    chooseOther();
    auto *field = controller->diagnosticReasonTextField.data();
    field->setFocus();
    field->setStringValue(c.typedBefore);
    QGuiApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(reasonText(), c.expectedText);
    EXPECT_EQ(countLabel(), c.expectedLabel);
}

// Each constant is one user-perceived character made of several code points: two for the flag,
// three joined ones for the coder, and two for the accented letter.
const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");        // DE
const QString coder = QString::fromUtf8("\U0001F469\u200D\U0001F4BB"); // woman technologist
const QString accented = QStringLiteral("e") + QChar(0x0301);          // e + combining acute

// Counts are in user-perceived characters. 510 + 1 gives 511 and 511 + 1 gives 512, and neither is
// cut. 600 pasted into empty text keeps 300 x and 212 y. With 511 letters, the flag becomes
// character 512 and the "b" is dropped, and only one of two coders fits. 510 + 2 accented letters
// is 512 characters, even though it holds 514 code units.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReasonLimit,
    testing::Values(LimitCase{"FiveHundredEleven", QString(510, 'a'), "b", QString(510, 'a') + "b",
                              "511 / 512"},
                    LimitCase{"ExactlyTheLimitIsNotCut", QString(511, 'a'), "b",
                              QString(511, 'a') + "b", "512 / 512"},
                    LimitCase{"PastingSixHundredKeepsTheFirst512", "",
                              QString(300, 'x') + QString(300, 'y'),
                              QString(300, 'x') + QString(212, 'y'), "512 / 512"},
                    LimitCase{"FlagAtTheCutStaysWhole", QString(511, 'a'), flag + "b",
                              QString(511, 'a') + flag, "512 / 512"},
                    LimitCase{"EmojiSequenceAtTheCutStaysWhole", QString(511, 'a'), coder + coder,
                              QString(511, 'a') + coder, "512 / 512"},
                    LimitCase{"CombiningMarkCountsWithItsLetter", QString(510, 'a'),
                              accented + accented, QString(510, 'a') + accented + accented,
                              "512 / 512"}),
    [](const auto &info) { return std::string(info.param.name); });

// 2 typed + 600 pasted is cut to 2 + 510 = 512 characters. A single Ctrl+Z then removes the whole
// cut paste, not just part of it.
TEST_F(DiagnosticWindowTest, OneUndoTakesBackAPasteThatWasCut) {
    ASSERT_TRUE(open(false));
    chooseOther();
    auto *field = controller->diagnosticReasonTextField.data();
    field->setFocus();
    QTest::keyClicks(field, "ab");
    QGuiApplication::clipboard()->setText(QString(600, 'x'));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(reasonText(), "ab" + QString(510, 'x'));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(reasonText(), "ab");
    EXPECT_EQ(countLabel(), "2 / 512");
}

// Return adds a newline that counts as one character ("no\ndns" is 6). It keeps focus and reaches
// the run service unchanged.
TEST_F(DiagnosticWindowTest, ReturnInsertsALineBreakThatTravelsInTheReason) {
    ASSERT_TRUE(open(false));
    chooseOther();
    auto *field = controller->diagnosticReasonTextField.data();
    field->setFocus();
    QTest::keyClicks(field, "no");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "dns");
    EXPECT_EQ(reasonText(), "no\ndns");
    EXPECT_EQ(countLabel(), "6 / 512");
    EXPECT_TRUE(field->hasFocus()) << "Return does not end the editing";
    ASSERT_TRUE(runAndWait());
    EXPECT_EQ(recorded.reasons.back(), "no\ndns");
}

// Each click captures the reason selected at that moment. Position 4 is queued first; the switch
// to 2 affects only the second click, and the runs happen in click order.
TEST_F(DiagnosticWindowTest, ReasonIsTakenAtTheClickAndRunsQueueInOrder) {
    ASSERT_TRUE(open(false));
    choose(4);
    QTest::mouseClick(controller->runDiagnosticsButton, Qt::LeftButton);
    // Changes after the click, and a second click, before the first run starts.
    choose(2);
    QTest::mouseClick(controller->runDiagnosticsButton, Qt::LeftButton);
    // Right after the clicks the button is widened to 147 and the spinner runs, while no run has
    // reached the service yet.
    EXPECT_TRUE(recorded.reasons.empty()) << "the run starts half a second after the click";
    EXPECT_EQ(controller->diagnosticsButtonWidthConstraint->constant(), 147.0);
    EXPECT_FALSE(controller->diagnosticSettingsLoadingSpinner->isHidden());
    EXPECT_TRUE(controller->diagnosticSettingsLoadingSpinner->isAnimating());

    // Once both runs have finished, the button is back to 125 and the spinner is hidden and
    // stopped.
    ASSERT_TRUE(waitUntil([&] { return recorded.reasons.size() == 2; }));
    EXPECT_EQ(recorded.reasons[0], "Local domains are not accessible");
    EXPECT_EQ(recorded.reasons[1],
              "Roaming client shows a status of \"Online\" but is not blocking domains");
    EXPECT_EQ(controller->diagnosticsButtonWidthConstraint->constant(), 125.0);
    EXPECT_TRUE(controller->diagnosticSettingsLoadingSpinner->isHidden());
    EXPECT_FALSE(controller->diagnosticSettingsLoadingSpinner->isAnimating());
    EXPECT_EQ(controller->reasonPopupButton->currentIndex(), 2) << "nothing is reset after a run";
}

// allowSharing is the status at opening, boxTicked is the upload box, archive is whether the run
// returns an archive, and uploads is the expected outcome.
struct UploadCase {
    const char *name;
    bool allowSharing;
    bool boxTicked;
    bool archive;
    bool uploads;
};
void PrintTo(const UploadCase &c, std::ostream *os) {
    *os << c.name;
}

class UploadDecision : public DiagnosticWindowTest,
                       public testing::WithParamInterface<UploadCase> {};

// Only the case with all three conditions uploads. The Downloads folder is opened once after the
// run in every case.
TEST_P(UploadDecision, UploadsOnlyWhenAllowedTickedAndArchived) {
    const UploadCase &c = GetParam();
    ASSERT_TRUE(open(c.allowSharing));
    controller->uploadReportCheckbox->setChecked(c.boxTicked);
    // With the archive reset, the run service returns no archive.
    if (!c.archive) {
        recorded.archive.reset();
    }
    choose(1);
    ASSERT_TRUE(runAndWait());

    ASSERT_EQ(recorded.opened.size(), 1u) << "the Downloads folder opens after every run";
    EXPECT_EQ(recorded.opened[0], QUrl::fromLocalFile("/home/user/Downloads"));
    ASSERT_EQ(recorded.uploads.size(), c.uploads ? 1u : 0u);
    if (c.uploads) {
        EXPECT_EQ(recorded.uploads[0].archive,
                  QUrl::fromLocalFile("/home/user/Downloads/archive.zip"));
        EXPECT_FALSE(recorded.uploads[0].isRemote);
        EXPECT_TRUE(recorded.uploads[0].reportID.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadDecision,
                         testing::Values(UploadCase{"NotAllowed", false, true, true, false},
                                         UploadCase{"BoxOff", true, false, true, false},
                                         UploadCase{"AllThree", true, true, true, true},
                                         UploadCase{"NoArchive", true, true, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// With sharingDuringRun set to false, the run service turns off the shared status flag while the
// run is going. The upload is then skipped, so the permission is read after the run. The settings
// area keeps the state it had at opening.
TEST_F(DiagnosticWindowTest, PermissionAtTheEndOfTheRunDecidesTheUpload) {
    ASSERT_TRUE(open(/*allowSharing=*/true));
    controller->uploadReportCheckbox->setChecked(true);
    recorded.sharingDuringRun = false; // a poll withdrew the permission meanwhile
    choose(1);
    ASSERT_TRUE(runAndWait());
    EXPECT_TRUE(recorded.uploads.empty());
    EXPECT_FALSE(controller->DiagnosticSettingsView->isHidden()) << "shown until the next opening";
}

// A partially checked box is not treated as ticked.
TEST_F(DiagnosticWindowTest, MixedBoxStateDoesNotUpload) {
    ASSERT_TRUE(open(true));
    controller->uploadReportCheckbox->setTristate(true);
    controller->uploadReportCheckbox->setCheckState(Qt::PartiallyChecked);
    choose(1);
    ASSERT_TRUE(runAndWait());
    EXPECT_TRUE(recorded.uploads.empty());
}

// Builds a temporary bundle for each name, holding an Info.json with that bundle name and a copy
// of the shipped interface file, and points the main resources path at it.
TEST(DiagnosticWindowLabel, BundleNamedBrevaneSharesWithSupport) {
    const QString original = platform::Bundle::main().resourcesPath();
    // Put back however the test ends: later tests load the build tree's files.
    const auto restore = qScopeGuard([&] { platform::Bundle::setMainResourcesPath(original); });
    // Each pair is a bundle name and the label expected for it.
    for (const auto &[name, label] : {std::pair{"Brevane", "Share diagnostics with support"},
                                      std::pair{"Quillmoor", "Share diagnostics with Vornquist"}}) {
        testsupport::TempDir bundle;
        testsupport::writeFile(bundle / "Info.json",
                               std::string("{\"CFBundleName\":\"") + name + "\"}");
        ASSERT_TRUE(
            QFile::copy(original + "/DiagnosticToolWindow.ui",
                        QString::fromStdString((bundle / "DiagnosticToolWindow.ui").string())));
        platform::Bundle::setMainResourcesPath(QString::fromStdString(bundle.path().string()));

        RecordedServices recorded;
        DiagnosticToolWindowController controller(QStringLiteral("DiagnosticToolWindow"),
                                                  recorded.services());
        // Calling window() loads the interface file without showing it, so the outlets can be
        // read.
        controller.systemStatus = std::make_shared<SystemStatus>();
        controller.window(); // loads it
        ASSERT_TRUE(windowIsComplete(controller));
        // The label cell and the upload checkbox both show the same name-dependent label.
        EXPECT_EQ(controller.shareDiagnosticsLabel->title(), label);
        EXPECT_EQ(controller.uploadReportCheckbox->text(), label);
    }
}

} // namespace
