/*
 * Describes the control panel twice, as a full and as a restricted list of controls, and wraps
 * each list in a template of the same width and font. Code reaches the controls by number, so both
 * lists carry the same numbers for the delay, loop, file-name and path controls; the Browse button
 * is in the full list alone. Positions and sizes are fixed numbers, so a change to one row does
 * not move its neighbours. ControlPanel gives the focus to the first tab stop, so the kTabStop
 * flags matter beyond the Tab key.
 */
#include "res/PanelTemplates.h"

#include <array>

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::kNoId;
namespace st = platform::style;

// Shared by both layouts. The frames reach furthest right, to 4 + 213 = 217 in the full list and 5
// + 213 = 218 in the restricted one, so a width below 218 would cut them.
constexpr int kPanelWidth = 225;
// The lowest control is the distributor's frame, ending at 160 + 27 = 187, which leaves a margin
// of 8.
constexpr int kFullHeight = 195;
// The lowest visible control ends at 56 + 88 = 144. The hidden path box reaches 136 + 12 = 148,
// still inside.
constexpr int kRestrictedHeight = 155;
constexpr int kPanelFontPoints = 8;

// Includes the tab stop, so the Start button can take the focus in both panels. In the restricted
// list it is the only control with kTabStop.
constexpr std::uint32_t kButton = st::kTabStop | st::kModalFrame;
constexpr std::uint32_t kFrame = st::kModalFrame;
constexpr std::uint32_t kLeft = st::kAlignLeft;
constexpr std::uint32_t kCentre = st::kAlignCentre;
// Used by the delay label alone: its text ends at 52 + 18 = 70, just short of the delay box at 73.
constexpr std::uint32_t kRight = st::kAlignRight;
// Leaves out both kTabStop and kHidden because the lists differ there: the full one adds kTabStop,
// the restricted one kHidden.
constexpr std::uint32_t kDelayStyle = st::kBorder | st::kDigitsOnly | st::kAlignRight | st::kMultiLine;
// Sideways scrolling matters because a full path can be wider than the 152-unit box.
constexpr std::uint32_t kPathStyle = st::kBorder | st::kAutoHScroll;

// clang-format off
constexpr std::array kExControlsList = {
    ControlTemplate{panel::kStartButton, ControlKind::PushButton, "&Start Slide Show", 64, 110, 94, 20, kButton},
    ControlTemplate{kNoId, ControlKind::Icon, "", 43, 110, 18, 20, 0, kEmblemIcon},
    ControlTemplate{kNoId, ControlKind::Icon, "", 159, 110, 18, 20, 0, kEmblemIcon},
    ControlTemplate{panel::kDistributorLabel, ControlKind::Text, "distributor name goes here", 10, 169, 200, 10, kCentre},
    ControlTemplate{kNoId, ControlKind::Text, "This slide show distributed by", 46, 147, 127, 8, kCentre},
    ControlTemplate{kNoId, ControlKind::EtchedFrame, "", 8, 7, 206, 134, kFrame},
    ControlTemplate{kNoId, ControlKind::Text, "<F8> - start slide show", 32, 26, 80, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Esc> - stop slide show", 28, 35, 80, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Enter> - next slide", 119, 26, 74, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Space> - toggle pause", 115, 35, 79, 8, kLeft},
    ControlTemplate{panel::kLoopCheck, ControlKind::CheckBox, "loop", 15, 63, 29, 10, st::kTabStop},
    ControlTemplate{panel::kDelayEdit, ControlKind::Edit, "", 73, 61, 25, 12, kDelayStyle | st::kTabStop},
    ControlTemplate{panel::kDelaySpin, ControlKind::UpDown, "Spin1", 70, 62, 6, 9,
                    st::kBuddyPrevious | st::kAlignRightOfBuddy},
    ControlTemplate{kNoId, ControlKind::Text, "delay", 52, 63, 18, 8, kRight, 0, panel::kDelayEdit},
    ControlTemplate{kNoId, ControlKind::Text, "seconds", 100, 63, 28, 8, kLeft},
    ControlTemplate{panel::kDisplayNameCheck, ControlKind::CheckBox, "display file names", 139, 63, 69, 10, st::kTabStop},
    ControlTemplate{panel::kBrowseButton, ControlKind::PushButton, "Browse", 172, 90, 34, 12, st::kTabStop},
    ControlTemplate{kNoId, ControlKind::EtchedFrame, "", 4, 160, 213, 27, kFrame},
    ControlTemplate{panel::kNowShowingLabel, ControlKind::Text, "Now Showing", 16, 79, 149, 9, kCentre, 0,
                    panel::kPathEdit},
    ControlTemplate{kNoId, ControlKind::Text, "<Backspace> - previous slide", 54, 44, 112, 8, kCentre},
    ControlTemplate{kNoId, ControlKind::Text, "Slide show function keys", 62, 14, 97, 8, kCentre},
    ControlTemplate{panel::kPathEdit, ControlKind::Edit, "", 15, 90, 152, 12, kPathStyle | st::kTabStop},
};

// The last six are hidden for good: they hold the settings and the path in
// restricted mode just as the visible ones do in full mode.
constexpr std::array kRsControlsList = {
    ControlTemplate{panel::kStartButton, ControlKind::PushButton, "&Start Slide Show", 64, 112, 94, 20, kButton},
    ControlTemplate{kNoId, ControlKind::Icon, "", 43, 112, 18, 20, 0, kEmblemIcon},
    ControlTemplate{kNoId, ControlKind::Icon, "", 159, 112, 18, 20, 0, kEmblemIcon},
    ControlTemplate{panel::kDistributorLabel, ControlKind::Text, "distributor name goes here", 11, 30, 200, 10, kCentre},
    ControlTemplate{kNoId, ControlKind::Text, "This slide show distributed by", 49, 8, 127, 8, kCentre},
    ControlTemplate{kNoId, ControlKind::EtchedFrame, "", 8, 56, 206, 88, kFrame},
    ControlTemplate{kNoId, ControlKind::Text, "<F8> - start slide show", 32, 75, 80, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Esc> - stop slide show", 28, 84, 80, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Enter> - next slide", 119, 75, 66, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::Text, "<Space> - toggle pause", 115, 84, 81, 8, kLeft},
    ControlTemplate{kNoId, ControlKind::EtchedFrame, "", 5, 21, 213, 27, kFrame},
    ControlTemplate{kNoId, ControlKind::Text, "<Backspace> - previous slide", 54, 93, 112, 8, kCentre},
    ControlTemplate{kNoId, ControlKind::Text, "Slide show function keys", 62, 63, 97, 8, kCentre},
    ControlTemplate{panel::kLoopCheck, ControlKind::CheckBox, "loop", 7, 109, 29, 10, st::kHidden},
    ControlTemplate{panel::kDelayEdit, ControlKind::Edit, "", 7, 120, 25, 12, kDelayStyle | st::kHidden},
    ControlTemplate{panel::kDisplayNameCheck, ControlKind::CheckBox, "display file names", 39, 138, 69, 10, st::kHidden},
    ControlTemplate{panel::kNowShowingLabel, ControlKind::Text, "Now Showing", 112, 139, 35, 9, kCentre | st::kHidden,
                    0, panel::kPathEdit},
    ControlTemplate{panel::kPathEdit, ControlKind::Edit, "", 7, 136, 28, 12, kPathStyle | st::kHidden},
    ControlTemplate{panel::kDelaySpin, ControlKind::UpDown, "Spin1", 33, 122, 9, 9, st::kHidden},
};
// clang-format on

} // namespace

// The up-down row carries kBuddyPrevious and directly follows the delay box in this list, so keep
// the two rows adjacent when reordering.
const platform::DialogTemplate kExControls { "EXCONTROLS", "", kPanelWidth, kFullHeight, kPanelFontPoints,
    kExControlsList };
// The up-down has no buddy flag here; the row before it is the path box, so adding kBuddyPrevious
// would point at the wrong control.
const platform::DialogTemplate kRsControls { "RSCONTROLS", "", kPanelWidth, kRestrictedHeight,
    kPanelFontPoints, kRsControlsList };

} // namespace res
