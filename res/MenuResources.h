#pragma once

#include <cstdint>
#include <span>

// The main window's resources as data: the menu MAINMENU, the accelerator
// table BUTTONS, the menu item added at run time and the files of icon 128.
// Everything here lives for the whole program.
namespace res {

struct MenuItem {
    const char* text; // '&' marks the mnemonic; a tab starts the shortcut column
    int command;
};

struct Popup {
    const char* text;
    std::span<const MenuItem> items;
};

struct Menu {
    const char* name;
    std::span<const Popup> popups;
};

namespace modifier {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kCtrl = 1u << 0;
inline constexpr std::uint32_t kAlt = 1u << 1;
} // namespace modifier

// One accelerator: a virtual key (platform/Message.h) with exactly these
// modifiers held sends the command.
struct Accelerator {
    std::uint32_t virtualKey;
    std::uint32_t modifiers;
    int command;
};

struct AcceleratorTable {
    const char* name;
    std::span<const Accelerator> entries;
};

extern const Menu kMainMenu;
extern const AcceleratorTable kButtons;

// Added to the first popup that opens, at this position counted from 0 (past
// the end of the one-item "&About" popup, so it becomes the second item).
extern const MenuItem kCreateDistributionItem;
inline constexpr int kCreateDistributionPosition = 2;

// Icon 128, the main window's icon: the 32 x 32, 16-colour design first, then
// larger renderings of it for task bars. Qt resource paths.
extern const std::span<const char* const> kMainIconFiles;

} // namespace res
