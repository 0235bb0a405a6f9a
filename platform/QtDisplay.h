#pragma once

#include "platform/Display.h"

namespace platform {

// The screens as Qt reports them, read afresh on every call (screens come and
// go, and the primary may change, while the program runs). The capabilities
// are the primary screen's. Without any screen it reports one 0 x 0 screen of
// 32 bits per pixel.
//
// A screen's device pixels are the window system's own figure where it gives
// one (the RandR monitor on X11); elsewhere its logical size times its
// device-pixel ratio, rounded, which is exact at whole ratios (Wayland's).
class QtDisplay : public Display {
public:
    int bitsPerPixel() const override;
    int planes() const override { return 1; }
    bool hasPaletteCapability() const override;
    int paletteSize() const override;
    int numColors() const override;
    Rect desktopRect() const override;
    std::vector<Screen> screens() const override;
    // On X11 the root window's _ICC_PROFILE property for the screen's place
    // among the screens, the primary first (as Xinerama numbers them); none
    // elsewhere.
    std::vector<std::uint8_t> colourProfile(int screenId) const override;
};

// Whether the window system tells a client where its windows are and lets it
// place them. Wayland does neither: there a window's position reads as the
// origin, and only the screen the compositor shows it on is known.
bool windowPositionsKnown();

// Whether a client can bring back a window it has minimised itself. Wayland
// has no request for that: there a minimised window comes back only at the
// user's hand, through the compositor.
bool minimisedWindowsComeBack();

} // namespace platform
