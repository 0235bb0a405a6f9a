/*
 * Holds the main window's menu, accelerators and icon list in private arrays that the exported
 * objects view through spans, so a row added to an array needs no count changed.
 */
#include "res/MenuResources.h"

#include "platform/Message.h"
#include "res/Commands.h"

namespace res {

namespace {

constexpr MenuItem kAboutItems[] = {
    { "&About Lumaro", kCommandAbout },
};

constexpr Popup kMainMenuPopups[] = {
    { "&About", kAboutItems },
};

constexpr std::uint32_t kKeyS = 'S';

// Modifiers must match exactly, so S, Ctrl+S and Alt+S each need a row; Ctrl+Alt+S matches none of
// them.
constexpr Accelerator kButtonEntries[] = {
    { kKeyS, modifier::kNone, kCommandStart },
    { kKeyS, modifier::kCtrl, kCommandStart },
    { kKeyS, modifier::kAlt, kCommandStart },
    { platform::vk::kEscape, modifier::kNone, kCommandEscape },
};

constexpr const char* kIconFiles[] = {
    ":/res/icon128.png",
    ":/res/icon128-48.png",
    ":/res/icon128-64.png",
    ":/res/icon128-128.png",
    ":/res/icon128-256.png",
};

} // namespace

const Menu kMainMenu = { "MAINMENU", kMainMenuPopups };
const AcceleratorTable kButtons = { "BUTTONS", kButtonEntries };
const MenuItem kCreateDistributionItem = { "&Create Distribution File\t<F2>", kCommandCreateDistribution };
const std::span<const char* const> kMainIconFiles = kIconFiles;

} // namespace res
