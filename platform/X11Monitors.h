#pragma once

#include <vector>

#include "platform/Display.h"

namespace platform {

// The monitors of Qt's own X display (RandR), in device pixels: each one's
// place and size as the server has them, before any scaling of Qt's. Empty
// where Qt does not run on X11 or the server has no RandR monitors.
std::vector<Rect> x11MonitorPixels();

} // namespace platform
