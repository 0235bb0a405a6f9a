#pragma once

#include "platform/DialogTemplate.h"
#include "res/Commands.h"

// The control panel's two layouts: EXCONTROLS for full mode and RSCONTROLS
// for restricted mode, both 225 dialog units wide, with the template font at
// 8 points. The data lives for the whole program.
namespace res {

// The numbered controls of both panels.
namespace panel {
inline constexpr int kDistributorLabel = 1033; // the distributor's name
inline constexpr int kDelayEdit = 1007; // the delay in seconds, decimal text
inline constexpr int kDelaySpin = 1008; // steps the delay
inline constexpr int kLoopCheck = 1036;
inline constexpr int kDisplayNameCheck = 1037; // "display file names"
inline constexpr int kBrowseButton = 1047; // full panel only
inline constexpr int kNowShowingLabel = 1049;
inline constexpr int kPathEdit = 1052; // the current slide-show file's path
inline constexpr int kStartButton = kCommandStart; // numbered as the Start command it sends
} // namespace panel

// The small emblem beside the Start button (and in the About box).
inline constexpr int kEmblemIcon = 129;

extern const platform::DialogTemplate kExControls;
extern const platform::DialogTemplate kRsControls;

} // namespace res
