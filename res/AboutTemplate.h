#pragma once

#include "platform/DialogTemplate.h"

// The About box's layout IDD_ABOUTDLG: 236 x 209 dialog units with the
// template font at 8 points. The data lives for the whole program.
namespace res {

// The numbered controls of the About box.
namespace about {
inline constexpr int kLeftFigure = 1031; // drawing surface of the left figure
inline constexpr int kRightFigure = 1032; // drawing surface of the mirrored figure
inline constexpr int kOkButton = 1;
} // namespace about

extern const platform::DialogTemplate kAboutDialog;

} // namespace res
