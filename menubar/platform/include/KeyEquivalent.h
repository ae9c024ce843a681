// Key equivalents: keys pressed with this platform's command modifier.
#pragma once

#include <QKeyEvent>
#include <QString>

namespace platform {

// The command modifier of this platform (Control), and the other modifiers
// that count when a key equivalent must be pressed with the command modifier
// alone.
enum class KeyModifier : unsigned {
    Command = 1u << 0,
    Shift = 1u << 1,
    Option = 1u << 2,
    Meta = 1u << 3,
    Keypad = 1u << 4,
    CapsLock = 1u << 5,
    GroupSwitch = 1u << 6,
};

// The modifiers held for `event`. Caps Lock comes from the native state,
// where X11 and Wayland keep it in bit 1 (the Lock mask).
unsigned keyModifiers(const QKeyEvent &event);

// The characters of the key ignoring modifiers: the unshifted letter or digit
// of the key; empty for keys without one.
QString charactersIgnoringModifiers(const QKeyEvent &event);

} // namespace platform
