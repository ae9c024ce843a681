/*
 * Turns a Qt key event into what a key-equivalent match compares: a bit set of KeyModifier flags
 * and the key's unmodified letter or digit.
 */
#include "KeyEquivalent.h"

namespace platform {

unsigned keyModifiers(const QKeyEvent &event) {
    const Qt::KeyboardModifiers qt = event.modifiers();
    unsigned result = 0;
    // Each held Qt modifier ORs in its own bit, so Control with Shift gives 1 | 2 = 3.
    auto add = [&](bool held, KeyModifier modifier) {
        if (held) {
            result |= static_cast<unsigned>(modifier);
        }
    };
    add(qt & Qt::ControlModifier, KeyModifier::Command);
    add(qt & Qt::ShiftModifier, KeyModifier::Shift);
    add(qt & Qt::AltModifier, KeyModifier::Option);
    add(qt & Qt::MetaModifier, KeyModifier::Meta);
    add(qt & Qt::KeypadModifier, KeyModifier::Keypad);
    add(qt & Qt::GroupSwitchModifier, KeyModifier::GroupSwitch);
    add(event.nativeModifiers() & 0x2, KeyModifier::CapsLock);
    return result;
}

QString charactersIgnoringModifiers(const QKeyEvent &event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter codes are contiguous and stand for both cases, so Key_C yields "c" even with
        // Shift held.
        return QString(QChar('a' + (key - Qt::Key_A)));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return QString(QChar('0' + (key - Qt::Key_0)));
    }
    return {};
}

} // namespace platform
