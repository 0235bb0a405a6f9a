/*
 * Lays out the About box as constant data and hands it out as one template, kAboutDialog. The two
 * figure surfaces and the OK button carry numbers so that code can find them, while the texts,
 * icons and frame use kNoId. The emblem's number comes from the panel's header, so changing it
 * there changes the icons here too.
 */
#include "res/AboutTemplate.h"

#include <array>

#include "res/PanelTemplates.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::kNoId;
namespace st = platform::style;

// The OK button is centred on this width by hand: 93 + 50 / 2 = 118, half of 236. A new width
// means moving the controls as well.
constexpr int kAboutWidth = 236;
constexpr int kAboutHeight = 209;
constexpr int kAboutFontPoints = 8;

constexpr std::uint32_t kCentre = st::kAlignCentre;
constexpr std::uint32_t kSurface = st::kAlignLeft | st::kTransparent;

// clang-format off
constexpr std::array kAboutControls = {
    ControlTemplate{kNoId, ControlKind::Text, "Lumaro 1.03", 85, 14, 66, 10, kCentre},
    ControlTemplate{kNoId, ControlKind::Text,
                    "Lumaro was created as a presentation tool for anyone who distributes image files.",
                    40, 26, 156, 17, kCentre},
    ControlTemplate{kNoId, ControlKind::Icon, "", 57, 96, 18, 20, 0, kEmblemIcon},
    ControlTemplate{kNoId, ControlKind::Icon, "", 159, 96, 18, 20, 0, kEmblemIcon},
    ControlTemplate{kNoId, ControlKind::Icon, "", 108, 96, 18, 20, 0, kEmblemIcon},
    ControlTemplate{kNoId, ControlKind::EtchedFrame, "", 7, 6, 221, 197, st::kModalFrame},
    ControlTemplate{about::kLeftFigure, ControlKind::Text, "she1", 17, 15, 18, 31, kSurface},
    ControlTemplate{about::kRightFigure, ControlKind::Text, "she2", 203, 15, 18, 31, kSurface},
    ControlTemplate{about::kOkButton, ControlKind::DefaultPushButton, "OK", 93, 177, 50, 17, st::kTabStop},
};
// clang-format on

} // namespace

const platform::DialogTemplate kAboutDialog { "IDD_ABOUTDLG", "Lumaro Slide Show", kAboutWidth, kAboutHeight,
    kAboutFontPoints, kAboutControls };

} // namespace res
