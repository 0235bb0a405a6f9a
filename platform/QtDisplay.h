#pragma once

#include "platform/Display.h"

namespace platform {

// The primary screen's capabilities, read afresh on every call (the primary
// screen may change while the program runs). Without any screen it reports a
// 0 x 0 desktop of 32 bits per pixel.
class QtDisplay : public Display {
public:
    int bitsPerPixel() const override;
    int planes() const override { return 1; }
    bool hasPaletteCapability() const override;
    int paletteSize() const override;
    int numColors() const override;
    Rect desktopRect() const override;
};

} // namespace platform
