#include "ReasonTextField.h"

#include "Actions.h"
#include "InterfaceFile.h"

#include <array>
#include <utility>

namespace {

// Interface files create the field by this class name.
const platform::RegisterWidget<ReasonTextField> registerReasonTextField("ReasonTextField");

constexpr std::array<std::pair<const char *, const char *>, 5> kEditingKeys{{
    {"x", "cut:"},
    {"c", "copy:"},
    {"v", "paste:"},
    {"z", "undo:"},
    {"a", "selectAll:"},
}};

} // namespace

ReasonTextField::ReasonTextField(QWidget *parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (delegate_ != nullptr && !settingText_) {
            delegate_->controlTextDidChange(this);
        }
    });
}

void ReasonTextField::setStringValue(const QString &text) {
    settingText_ = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    settingText_ = false;
}

void ReasonTextField::truncate(int length) {
    QTextCursor cursor(document());
    settingText_ = true;
    cursor.joinPreviousEditBlock();
    cursor.setPosition(length);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    settingText_ = false;
}

void ReasonTextField::insertNewlineIgnoringFieldEditor(QObject *) {
    insertPlainText(QStringLiteral("\n"));
}

bool ReasonTextField::performKeyEquivalent(const QKeyEvent &event) {
    if (platform::keyModifiers(event) != commandKey) {
        return false;
    }
    const QString characters = platform::charactersIgnoringModifiers(event);
    if (characters.isEmpty()) {
        return false;
    }
    for (const auto &[key, selector] : kEditingKeys) {
        if (characters == QLatin1String(key)) {
            // One that no responder takes goes on to the field's own
            // handling, as any key equivalent may; that is not worth a word.
            return platform::sendAction(selector, nullptr, this);
        }
    }
    return false;
}

bool ReasonTextField::event(QEvent *event) {
    // Shortcut overrides come before the key press itself, so the key
    // equivalents are seen before the field's own key handling.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (performKeyEquivalent(*key)) {
            swallowKey_ = key->key();
            key->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ReasonTextField::keyPressEvent(QKeyEvent *event) {
    if (swallowKey_ != 0) {
        const bool handledAlready = event->key() == swallowKey_;
        swallowKey_ = 0;
        if (handledAlready) {
            event->accept();
            return;
        }
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto otherModifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (isReturn && otherModifiers == Qt::NoModifier) {
        if (delegate_ != nullptr && delegate_->doCommandBySelector(this, "insertNewline:")) {
            event->accept();
            return;
        }
        // A field ends its editing on Return.
        focusNextChild();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
