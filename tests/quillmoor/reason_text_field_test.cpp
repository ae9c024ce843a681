/*
 * Tests how ReasonTextField answers key equivalents and typed keys. The fixture puts the field and
 * a QLineEdit in one shown, active window, so each test can give either of them the focus. The
 * parameterised cases cover which modifier and key combinations performKeyEquivalent claims. The
 * single tests check where a claimed action goes, what happens with no focus widget, that typed
 * shortcuts act only once, and how Return ends editing.
 */
#include "ReasonTextField.h"
#include "qt_printers.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window holding the reason field and a line edit, so the test can choose
// which of them has the focus when a key equivalent arrives.
class ReasonTextFieldTest : public testing::Test {
protected:
    // The window is shown and made active so that setFocus takes effect in the tests. The
    // clipboard is cleared so that text copied by an earlier test cannot satisfy a clipboard check
    // here.
    void SetUp() override {
        auto *layout = new QVBoxLayout(&window);
        field = new ReasonTextField(&window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        QGuiApplication::clipboard()->clear();
    }

    // Builds a key press with zero scan code and zero native virtual key. Only the native
    // modifiers can be set, which lets a case add a native flag that the Qt modifiers don't show.
    static QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers, quint32 native = 0) {
        return QKeyEvent(QEvent::KeyPress, key, modifiers, 0, 0, native);
    }

    QWidget window;
    ReasonTextField *field = nullptr;
    QLineEdit *other = nullptr;
};

// One key combination, and whether performKeyEquivalent must claim it; `name` becomes the test's
// suffix.
struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeModifiers;
    bool handled;
};
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class KeyEquivalents : public ReasonTextFieldTest, public testing::WithParamInterface<KeyCase> {};

// Only X, C, V, Z and A with ControlModifier alone and no native modifier are claimed. Adding
// Shift, Alt or Meta, setting the native caps lock value, using another letter or a digit, or
// pressing with no modifier all give false.
TEST_P(KeyEquivalents, OnlyTheCommandKeyAloneWithTheFiveEditingKeys) {
    const KeyCase &c = GetParam();
    field->setPlainText("text");
    field->setFocus();
    QKeyEvent event = keyEvent(c.key, c.modifiers, c.nativeModifiers);
    EXPECT_EQ(field->performKeyEquivalent(event), c.handled);
}

constexpr quint32 kCapsLock = 0x2;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyEquivalents,
    testing::Values(
        KeyCase{"CommandX", Qt::Key_X, Qt::ControlModifier, 0, true},
        KeyCase{"CommandC", Qt::Key_C, Qt::ControlModifier, 0, true},
        KeyCase{"CommandV", Qt::Key_V, Qt::ControlModifier, 0, true},
        KeyCase{"CommandZ", Qt::Key_Z, Qt::ControlModifier, 0, true},
        KeyCase{"CommandA", Qt::Key_A, Qt::ControlModifier, 0, true},
        KeyCase{"CommandShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, false},
        KeyCase{"CommandOptionC", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, 0, false},
        KeyCase{"CommandMetaC", Qt::Key_C, Qt::ControlModifier | Qt::MetaModifier, 0, false},
        KeyCase{"CommandCWithCapsLock", Qt::Key_C, Qt::ControlModifier, kCapsLock, false},
        KeyCase{"CommandQ", Qt::Key_Q, Qt::ControlModifier, 0, false},
        KeyCase{"CommandW", Qt::Key_W, Qt::ControlModifier, 0, false},
        KeyCase{"Command1", Qt::Key_1, Qt::ControlModifier, 0, false},
        KeyCase{"PlainC", Qt::Key_C, Qt::NoModifier, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The field's text is selected, but the line edit has the focus. The clipboard ending up with the
// line edit's text shows the claimed copy acted on the focus widget.
TEST_F(ReasonTextFieldTest, ActionGoesToTheFocusedWidgetNotTheField) {
    field->setPlainText("field text");
    field->selectAll();
    other->setText("line edit text");
    other->setFocus();
    other->selectAll();
    QKeyEvent copy = keyEvent(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(field->performKeyEquivalent(copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line edit text");
}

// With no active window and no focus widget, the call returns false and writes nothing to stderr.
TEST_F(ReasonTextFieldTest, WithNoResponderTheOrdinaryHandlingDecides) {
    QApplication::setActiveWindow(nullptr);
    other->clearFocus();
    field->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QKeyEvent paste = keyEvent(Qt::Key_V, Qt::ControlModifier);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(field->performKeyEquivalent(paste));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "")
        << "an unhandled key equivalent is ordinary, not a fault";
}

// QTest sends keys through the normal event path. "pasted" rather than "pastedpasted" shows one
// paste. Cutting the selected text empties the field and puts the same text on the clipboard. Undo
// restores it, and the typed "!" lands after it.
TEST_F(ReasonTextFieldTest, TypedKeyEquivalentsActOnceThroughTheShortcutPath) {
    field->setFocus();
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "pasted") << "pasted once, not twice";

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pasted");

    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->stringValue(), "pasted");

    QTest::keyClicks(field, "!");
    EXPECT_EQ(field->stringValue(), "pasted!");
}

// With no delegate, Return keeps the typed text and takes the focus away from the field.
TEST_F(ReasonTextFieldTest, ReturnWithoutADelegateEndsTheEditing) {
    field->setFocus();
    QTest::keyClicks(field, "a");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->stringValue(), "a");
    EXPECT_FALSE(field->hasFocus());
}

} // namespace
