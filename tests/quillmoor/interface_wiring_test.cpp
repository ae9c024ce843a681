// Interface files are wired to code by name alone. These tests load every
// shipped file against its real owner, and broken copies of them, to see
// that a fault is named where the file loads, not found later as a crash.
#include "Actions.h"
#include "AppDelegate.h"
#include "Bundle.h"
#include "DiagnosticToolWindowController.h"
#include "InterfaceFile.h"
#include "qt_printers.h"
#include "status_text.h"
#include "temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path shippedResources() {
    return QUILLMOOR_BUILD_RESOURCES_DIR;
}

// A copy of the shipped interface file `name` in `folder`, with each edit
// made once; an edit that finds nothing fails the test, so that a change of
// the shipped file cannot leave a case testing nothing.
using Edit = std::pair<std::string, std::string>;
void writeEditedCopy(const fs::path &folder, const std::string &name,
                     const std::vector<Edit> &edits) {
    std::string text = testsupport::readFile(shippedResources() / (name + ".ui"));
    for (const auto &[from, to] : edits) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) {
            text.replace(at, from.size(), to);
        }
    }
    testsupport::writeFile(folder / (name + ".ui"), text);
}

std::vector<std::string> quillmoorLines(const std::string &output) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (auto end = output.find('\n'); end != std::string::npos;
         start = end + 1, end = output.find('\n', start)) {
        if (output.compare(start, 11, "Quillmoor: ") == 0) {
            lines.push_back(output.substr(start, end - start));
        }
    }
    return lines;
}

struct Wire {
    const char *object; // outlet, or the control that sends the action
    const char *what;   // the outlet's class, or the action's selector
};

struct ShippedFileCase {
    const char *file;
    std::function<std::unique_ptr<QObject>()> makeOwner;
    std::vector<Wire> outlets;
    std::vector<Wire> actions;
};

void PrintTo(const ShippedFileCase &c, std::ostream *os) {
    *os << c.file;
}

class ShippedInterfaceFile : public testing::TestWithParam<ShippedFileCase> {};

TEST_P(ShippedInterfaceFile, EveryOutletIsThereWithItsClassAndEveryActionHasAReceiver) {
    const ShippedFileCase &c = GetParam();
    const std::unique_ptr<QObject> owner = c.makeOwner();
    testing::internal::CaptureStderr();
    const std::unique_ptr<QWidget> root(platform::loadInterfaceFile(c.file, owner.get()));
    EXPECT_EQ(quillmoorLines(testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    ASSERT_NE(root, nullptr);

    for (const auto &[name, className] : c.outlets) {
        const QObject *object = owner->property(name).value<QObject *>();
        EXPECT_TRUE(object != nullptr && object->inherits(className)) << name;
    }

    std::vector<std::pair<std::string, std::string>> sent;
    QList<QObject *> objects = root->findChildren<QObject *>();
    objects.prepend(root.get());
    for (const QObject *object : objects) {
        const QByteArray selector = object->property("action").toByteArray();
        if (selector.isEmpty()) {
            continue;
        }
        sent.emplace_back(object->objectName().toStdString(), selector.toStdString());
        // Aimed at the owner, the owner must take it; along the responder
        // chain, some responder that the chain reaches in any case.
        const bool toOwner = object->property("target").toByteArray() == "owner";
        EXPECT_NE(platform::targetForAction(selector, toOwner ? owner.get() : nullptr), nullptr)
            << selector.toStdString() << " of " << object->objectName().toStdString();
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto &[sender, selector] : c.actions) {
        expected.emplace_back(sender, selector);
    }
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShippedInterfaceFile,
    testing::Values(
        ShippedFileCase{
            "MainMenu",
            [] { return std::make_unique<AppDelegate>(StatusText{}); },
            {{"menu", "QMenu"}},
            {{"diagnosticToolItem", "diagnosticToolButtonAction:"}, {"quitItem", "terminate:"}}},
        ShippedFileCase{
            "DiagnosticToolWindow",
            [] { return std::make_unique<DiagnosticToolWindowController>("DiagnosticToolWindow"); },
            {{"DiagnosticSettingsView", "QWidget"},
             {"shareDiagnosticsLabel", "platform::ButtonCell"},
             {"diagnosticsButtonWidthConstraint", "platform::LayoutConstraint"},
             {"runDiagnosticsButton", "QAbstractButton"},
             {"diagnosticSettingsLoadingSpinner", "platform::ProgressIndicator"},
             {"diagnosticReasonTextField", "ReasonTextField"},
             {"reasonCharacterCountLabel", "QLabel"},
             {"uploadReportCheckbox", "QCheckBox"},
             {"diagnosticReasonView", "QWidget"},
             {"reasonPopupButton", "QComboBox"}},
            {{"reasonPopupButton", "ReasonPopupSelectionChange:"},
             {"runDiagnosticsButton", "DiagnosticToolRunAction:"}}}),
    [](const auto &info) { return std::string(info.param.file); });

// A diagnostic window file with a widget renamed or retyped, opened from the
// menu as the user would, twice.
struct BrokenFileCase {
    const char *name;
    std::vector<Edit> edits;
    std::vector<std::string> lines;
};

void PrintTo(const BrokenFileCase &c, std::ostream *os) {
    *os << c.name;
}

class BrokenDiagnosticWindowFile : public testing::TestWithParam<BrokenFileCase> {
protected:
    void SetUp() override { original = platform::Bundle::main().resourcesPath(); }
    void TearDown() override { platform::Bundle::setMainResourcesPath(original); }

    QString original;
    testsupport::TempDir bundle;
};

TEST_P(BrokenDiagnosticWindowFile, NamesEachBrokenOutletOnceAndOpensNoWindow) {
    writeEditedCopy(bundle.path(), "DiagnosticToolWindow", GetParam().edits);
    platform::Bundle::setMainResourcesPath(QString::fromStdString(bundle.path().string()));
    AppDelegate delegate(StatusText{});

    testing::internal::CaptureStderr();
    delegate.diagnosticToolButtonAction(nullptr);
    delegate.diagnosticToolButtonAction(nullptr);
    EXPECT_EQ(quillmoorLines(testing::internal::GetCapturedStderr()), GetParam().lines);

    DiagnosticToolWindowController *controller = delegate.diagnosticToolWindowController();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->isWindowLoaded());
    EXPECT_EQ(controller->reasonPopupButton, nullptr) << "no outlet of a file that did not load";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDiagnosticWindowFile,
    testing::Values(
        BrokenFileCase{"RenamedList",
                       {{R"(name="reasonPopupButton")", R"(name="reasonList")"}},
                       {"Quillmoor: interface file DiagnosticToolWindow has no outlet "
                        "reasonPopupButton (QComboBox)"}},
        BrokenFileCase{"LabelMadeAnEditField",
                       {{R"(class="QLabel" name="reasonCharacterCountLabel")",
                         R"(class="QLineEdit" name="reasonCharacterCountLabel")"}},
                       {"Quillmoor: interface file DiagnosticToolWindow has no outlet "
                        "reasonCharacterCountLabel (QLabel): the object of that name is a "
                        "QLineEdit"}},
        BrokenFileCase{"AreaRenamedAndCellLost",
                       {{R"(name="DiagnosticSettingsView")", R"(name="settingsView")"},
                        {"<string>shareDiagnosticsLabel</string>", "<string>shareLabel</string>"}},
                       {"Quillmoor: interface file DiagnosticToolWindow has no outlet "
                        "DiagnosticSettingsView (QWidget)",
                        "Quillmoor: interface file DiagnosticToolWindow has no outlet "
                        "shareDiagnosticsLabel (platform::ButtonCell)"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A panel whose buttons send one action the focused field handles, one that
// nothing along the responder chain handles, and one aimed at an owner
// without a method for it.
constexpr const char *kPanel = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="nameField"/></item>
   <item><widget class="QPushButton" name="clearButton">
    <property name="action" stdset="0"><cstring>clear:</cstring></property>
   </widget></item>
   <item><widget class="QPushButton" name="colorsButton">
    <property name="action" stdset="0"><cstring>orderFrontColorPanel:</cstring></property>
   </widget></item>
   <item><widget class="QPushButton" name="helpButton">
    <property name="action" stdset="0"><cstring>showHelp:</cstring></property>
    <property name="target" stdset="0"><cstring>owner</cstring></property>
   </widget></item>
  </layout>
 </widget>
</ui>
)";

TEST(InterfaceActions, AnActionWithoutReceiverIsNamedAtLoadOrWhenSent) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "Panel.ui", kPanel);
    const platform::Bundle bundle(QString::fromStdString(folder.path().string()));
    QObject owner;

    testing::internal::CaptureStderr();
    const std::unique_ptr<QWidget> panel(
        platform::loadInterfaceFile("Panel", &owner, nullptr, bundle));
    EXPECT_EQ(quillmoorLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{
                  "Quillmoor: interface file Panel: action showHelp: of helpButton has no "
                  "receiver"});
    ASSERT_NE(panel, nullptr) << "a control that does nothing does not stop the load";

    panel->show();
    QApplication::setActiveWindow(panel.get());
    auto *field = panel->findChild<QLineEdit *>("nameField");
    field->setText("typed");
    field->setFocus();
    testing::internal::CaptureStderr();
    for (const char *button : {"clearButton", "colorsButton", "helpButton"}) {
        panel->findChild<QPushButton *>(button)->click();
    }
    EXPECT_EQ(quillmoorLines(testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{
                  "Quillmoor: action orderFrontColorPanel: of colorsButton has no receiver",
                  "Quillmoor: action showHelp: of helpButton has no receiver"}));
    EXPECT_EQ(field->text(), "") << "the focused field took clear:";
}

// The application main loop calls these on the delegate by name alone, and
// passes over one that the delegate does not have without a word.
TEST(InterfaceFileOfTheApplication, TheDelegateHasEveryCallbackTheMainLoopCallsByName) {
    for (const char *signature : {"awakeFromNib()", "applicationDidFinishLaunching(QObject*)",
                                  "applicationWillTerminate(QObject*)"}) {
        EXPECT_GE(AppDelegate::staticMetaObject.indexOfMethod(signature), 0) << signature;
    }
}

// The status menu is the delegate's one outlet, and one that the main
// interface file may leave out: the tray item then shows the daemon's state
// without a menu. Its absence is therefore not named.
TEST(InterfaceFileOfTheApplication, AMainMenuWithoutTheMenuOutletLoadsSilently) {
    testsupport::TempDir folder;
    writeEditedCopy(folder.path(), "MainMenu", {{R"(name="menu")", R"(name="statusMenu")"}});
    const platform::Bundle bundle(QString::fromStdString(folder.path().string()));
    AppDelegate delegate{StatusText{}};

    testing::internal::CaptureStderr();
    const std::unique_ptr<QWidget> root(
        platform::loadInterfaceFile("MainMenu", &delegate, nullptr, bundle));
    EXPECT_EQ(quillmoorLines(testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    EXPECT_NE(root, nullptr);
    EXPECT_EQ(delegate.menu, nullptr);
}

} // namespace
