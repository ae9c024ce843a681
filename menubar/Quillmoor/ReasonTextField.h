// The multi-line field in which the user types a free-text reason. Its own
// behaviour: the standard editing key equivalents (Control with x, c, v, z or
// a) are sent as actions to the focused widget before the field's ordinary
// key handling sees them.
#pragma once

#include "KeyEquivalent.h"

#include <QPlainTextEdit>

class ReasonTextField;

// What a reason field tells its delegate, as a text field tells its own.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // After every change the user made to the text of `control`.
    virtual void controlTextDidChange(QObject *control) = 0;
    // Before the field performs an editing command such as "insertNewline:"
    // (Return); true when the delegate has handled it.
    virtual bool doCommandBySelector(ReasonTextField *control, const QByteArray &selector) = 0;
};

class ReasonTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReasonTextField(QWidget *parent = nullptr);

    // The command modifier alone, as keyModifiers() reports it.
    const unsigned commandKey = static_cast<unsigned>(platform::KeyModifier::Command);

    void setDelegate(TextFieldDelegate *delegate) { delegate_ = delegate; }

    QString stringValue() const { return toPlainText(); }
    // Replaces the text as the program does: the delegate hears nothing.
    void setStringValue(const QString &text);
    // Keeps the first `length` code units of the text. The cut joins the
    // user's edit that caused it, so one undo takes back both; the delegate
    // hears nothing.
    void truncate(int length);

    // A line break at the cursor, without ending the editing.
    Q_INVOKABLE void insertNewlineIgnoringFieldEditor(QObject *sender);

    // True when the key equivalent was handled here; false leaves the event
    // to the field's ordinary handling.
    bool performKeyEquivalent(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TextFieldDelegate *delegate_ = nullptr;
    bool settingText_ = false;
    // The key press that follows a key equivalent handled at shortcut time.
    int swallowKey_ = 0;
};
