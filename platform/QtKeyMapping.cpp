/*
 * Turns one key stroke into the two numbers a key message carries, by two independent lookups. The
 * virtual-key lookup computes letters, digits and function keys directly and searches a table for
 * the rest; the character lookup tries its rules in order, the first that fits deciding. Neither
 * keeps state, and both answer 0 when nothing fits.
 */
#include "platform/QtKeyMapping.h"

#include <Qt>
#include <array>

#include "platform/Message.h"

namespace platform::qtkeys {

namespace {

struct KeyCode {
    int qtKey;
    std::uint32_t code;
    // Needed where the main block and the keypad share a Qt key but not a code: '*' is 56 ('8') on
    // the main block and 106 on the keypad. With 0 here, Home on the keypad reads as 36 like the
    // other Home.
    std::uint32_t keypadCode; // the code when the key is on the keypad (0: the same)
};

constexpr std::uint32_t kControl = 17;
constexpr std::uint32_t kAlt = 18;
constexpr std::uint32_t kNumpad0 = 96;
// The distance from a capital letter to its control code, 64: 'A' is 65 and Ctrl+A gives 1.
constexpr std::uint32_t kLetterToControl = 'A' - 1;
constexpr std::uint32_t kFunctionKeys = 24;
constexpr char32_t kDelete = 0x7F;

// Keys outside the letters, digits and function keys. The OEM codes are those
// of a US layout; a shifted symbol stands for the key it is typed on.
constexpr std::array kKeyCodes {
    KeyCode { Qt::Key_Backspace, vk::kBackspace, 0 },
    KeyCode { Qt::Key_Tab, vk::kTab, 0 },
    KeyCode { Qt::Key_Backtab, vk::kTab, 0 },
    KeyCode { Qt::Key_Clear, 12, 0 },
    KeyCode { Qt::Key_Return, vk::kEnter, 0 },
    KeyCode { Qt::Key_Enter, vk::kEnter, 0 },
    KeyCode { Qt::Key_Shift, vk::kShift, 0 },
    KeyCode { Qt::Key_Control, kControl, 0 },
    KeyCode { Qt::Key_Alt, kAlt, 0 },
    KeyCode { Qt::Key_AltGr, kAlt, 0 },
    KeyCode { Qt::Key_Pause, vk::kPause, 0 },
    KeyCode { Qt::Key_CapsLock, 20, 0 },
    KeyCode { Qt::Key_Escape, vk::kEscape, 0 },
    KeyCode { Qt::Key_Space, vk::kSpace, 0 },
    KeyCode { Qt::Key_PageUp, 33, 0 },
    KeyCode { Qt::Key_PageDown, 34, 0 },
    KeyCode { Qt::Key_End, 35, 0 },
    KeyCode { Qt::Key_Home, 36, 0 },
    KeyCode { Qt::Key_Left, vk::kLeft, 0 },
    KeyCode { Qt::Key_Up, vk::kUp, 0 },
    KeyCode { Qt::Key_Right, vk::kRight, 0 },
    KeyCode { Qt::Key_Down, vk::kDown, 0 },
    KeyCode { Qt::Key_Select, 41, 0 },
    KeyCode { Qt::Key_Print, 44, 0 },
    KeyCode { Qt::Key_Insert, 45, 0 },
    KeyCode { Qt::Key_Delete, 46, 0 },
    KeyCode { Qt::Key_Help, 47, 0 },
    KeyCode { Qt::Key_Meta, 91, 0 },
    KeyCode { Qt::Key_Menu, 93, 0 },
    KeyCode { Qt::Key_NumLock, 144, 0 },
    KeyCode { Qt::Key_ScrollLock, vk::kScrollLock, 0 },
    KeyCode { Qt::Key_Exclam, '1', 0 },
    KeyCode { Qt::Key_At, '2', 0 },
    KeyCode { Qt::Key_NumberSign, '3', 0 },
    KeyCode { Qt::Key_Dollar, '4', 0 },
    KeyCode { Qt::Key_Percent, '5', 0 },
    KeyCode { Qt::Key_AsciiCircum, '6', 0 },
    KeyCode { Qt::Key_Ampersand, '7', 0 },
    KeyCode { Qt::Key_Asterisk, '8', 106 },
    KeyCode { Qt::Key_ParenLeft, '9', 0 },
    KeyCode { Qt::Key_ParenRight, '0', 0 },
    KeyCode { Qt::Key_Plus, 187, 107 },
    KeyCode { Qt::Key_Minus, 189, 109 },
    KeyCode { Qt::Key_Period, 190, 110 },
    KeyCode { Qt::Key_Slash, 191, 111 },
    KeyCode { Qt::Key_Semicolon, 186, 0 },
    KeyCode { Qt::Key_Colon, 186, 0 },
    KeyCode { Qt::Key_Equal, 187, 0 },
    KeyCode { Qt::Key_Comma, 188, 0 },
    KeyCode { Qt::Key_Less, 188, 0 },
    KeyCode { Qt::Key_Underscore, 189, 0 },
    KeyCode { Qt::Key_Greater, 190, 0 },
    KeyCode { Qt::Key_Question, 191, 0 },
    KeyCode { Qt::Key_QuoteLeft, 192, 0 },
    KeyCode { Qt::Key_AsciiTilde, 192, 0 },
    KeyCode { Qt::Key_BracketLeft, 219, 0 },
    KeyCode { Qt::Key_BraceLeft, 219, 0 },
    KeyCode { Qt::Key_Backslash, 220, 0 },
    KeyCode { Qt::Key_Bar, 220, 0 },
    KeyCode { Qt::Key_BracketRight, 221, 0 },
    KeyCode { Qt::Key_BraceRight, 221, 0 },
    KeyCode { Qt::Key_Apostrophe, 222, 0 },
    KeyCode { Qt::Key_QuoteDbl, 222, 0 },
};

// Keys whose character does not depend on the text Qt reports for them.
struct FixedCharacter {
    int qtKey;
    std::uint32_t character;
};

constexpr std::array kFixedCharacters {
    FixedCharacter { Qt::Key_Escape, 27 },
    FixedCharacter { Qt::Key_Tab, '\t' },
    FixedCharacter { Qt::Key_Backspace, 8 },
    FixedCharacter { Qt::Key_Return, '\r' },
    FixedCharacter { Qt::Key_Enter, '\r' },
    FixedCharacter { Qt::Key_Space, ' ' },
};

bool isLetter(int key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}
bool isDigit(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

} // namespace

std::uint32_t virtualKeyOf(const KeyStroke& stroke)
{
    const int key = stroke.qtKey;
    if (isLetter(key))
        return static_cast<std::uint32_t>(key);
    // The keypad's 7 gives 96 + 7 = 103, the main row's 7 its ASCII code 55.
    if (isDigit(key))
        return stroke.keypad ? kNumpad0 + static_cast<std::uint32_t>(key - Qt::Key_0)
                             : static_cast<std::uint32_t>(key);
    // F5 gives kF1 + 4. F24 is the last key taken here; F25 and up are not in the table either and
    // end as 0.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + static_cast<int>(kFunctionKeys))
        return vk::kF1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    // The first match wins, so a second entry for the same Qt key would have no effect. Several Qt
    // keys may share a code, as ',' and '<' both give 188.
    for (const KeyCode& entry : kKeyCodes) {
        if (entry.qtKey == key)
            return stroke.keypad && entry.keypadCode != 0 ? entry.keypadCode : entry.code;
    }
    return 0;
}

std::uint32_t characterOf(const KeyStroke& stroke)
{
    // Comes first, so Alt also silences Esc, Enter and Ctrl with a letter.
    if (stroke.alt)
        return 0;
    if (stroke.control && isLetter(stroke.qtKey))
        return static_cast<std::uint32_t>(stroke.qtKey) - kLetterToControl;
    // Must precede the Key_Escape test below: Esc, Tab, Backspace and both Enter keys have values
    // in that range and would give 0. Shift+Tab arrives as Key_Backtab, which is not listed, so it
    // has a virtual-key code but no character.
    for (const FixedCharacter& entry : kFixedCharacters) {
        if (entry.qtKey == stroke.qtKey)
            return entry.character;
    }
    // Qt numbers every key that types nothing printable from Key_Escape on.
    if (stroke.qtKey >= Qt::Key_Escape || stroke.text.empty() || stroke.text.front() == kDelete)
        return 0;
    // A whole code point, since the text is UTF-32: 'é' gives 233. Further characters of the text
    // are dropped.
    return static_cast<std::uint32_t>(stroke.text.front());
}

} // namespace platform::qtkeys
