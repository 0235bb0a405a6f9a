#pragma once

#include <cstdint>
#include <string_view>

// How a key of Qt's keyboard vocabulary reads as a key message: its
// virtual-key code and the character its translation produces. Plain values
// only; the Qt key and modifiers come in as their integer values so that the
// table can be tested without a display.
namespace platform::qtkeys {

struct KeyStroke {
    int qtKey = 0; // a Qt::Key value
    bool control = false;
    bool alt = false;
    bool keypad = false; // Qt::KeypadModifier: the key is on the numeric keypad
    std::u32string_view text; // what Qt says the key types (QKeyEvent::text())
};

// The virtual-key code of a key, 0 for a key without one. Letters are their
// capital ASCII code and digits their ASCII code; shifted symbols of a US
// layout give the code of their key (Shift+1 reads as '1').
std::uint32_t virtualKeyOf(const KeyStroke& stroke);

// The character a key press produces, 0 for none: Ctrl with a letter gives
// its control code (Ctrl+S 19, Ctrl+H 8, Ctrl+M 13); Esc, Tab, Backspace,
// Enter and Space give theirs whatever the text says; other keys that have no
// printable meaning (arrows, function keys, Delete) and anything typed with
// Alt held give none; everything else gives the first character of the text.
std::uint32_t characterOf(const KeyStroke& stroke);

} // namespace platform::qtkeys
