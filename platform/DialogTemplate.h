#pragma once

#include <cstdint>
#include <span>

// A dialog template as data: the dialog's size and font, and its controls in
// creation order with their places in dialog units. A horizontal dialog unit
// is a quarter of the template font's average character width, a vertical
// unit an eighth of its height. Built into widgets by the dialog builder.
namespace platform {

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    CheckBox, // automatic check box
    Edit,
    Text, // static text; alignment from the style
    Icon, // static icon; iconId names it
    EtchedFrame, // an etched rectangle
    UpDown, // a two-arrow spin control
};

namespace style {
inline constexpr std::uint32_t kTabStop = 1u << 0;
inline constexpr std::uint32_t kHidden = 1u << 1;
inline constexpr std::uint32_t kBorder = 1u << 2;
inline constexpr std::uint32_t kDigitsOnly = 1u << 3;
inline constexpr std::uint32_t kMultiLine = 1u << 4;
inline constexpr std::uint32_t kAutoHScroll = 1u << 5;
inline constexpr std::uint32_t kAlignLeft = 1u << 6;
inline constexpr std::uint32_t kAlignCentre = 1u << 7;
inline constexpr std::uint32_t kAlignRight = 1u << 8;
inline constexpr std::uint32_t kModalFrame = 1u << 9; // the double border of a modal frame
inline constexpr std::uint32_t kTransparent = 1u << 10; // transparent extended style
inline constexpr std::uint32_t kBuddyPrevious = 1u << 11; // up-down: previous control is its buddy
inline constexpr std::uint32_t kAlignRightOfBuddy = 1u << 12;
} // namespace style

inline constexpr int kNoId = -1;

struct ControlTemplate {
    int id; // kNoId for a control without a number
    ControlKind kind;
    const char* text;
    int x, y, width, height; // dialog units
    std::uint32_t style;
    int iconId = 0; // for ControlKind::Icon
    // For ControlKind::Text: the number of the control this text labels, 0
    // for none. The labelled control takes the text as its accessible name.
    int labels = 0;
};

struct DialogTemplate {
    const char* name; // "EXCONTROLS", "IDD_NAME", ...
    const char* caption; // empty for none
    int width, height; // dialog units
    int fontPoints; // the template font: the platform's sans-serif UI font at this size
    std::span<const ControlTemplate> controls;
};

} // namespace platform
