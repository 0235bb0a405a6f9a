#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Half-open: the right and bottom edges lie outside.
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// One screen of the desktop, as the window system reports it now.
struct Screen {
    // Stable while the screen exists and never given to another screen, so a
    // screen that went away is never mistaken for one that came later.
    int id = 0;
    // Where windows are placed: logical pixels in the desktop's coordinates.
    Rect geometry;
    // The same area in device pixels, the screen's real pixels.
    Size pixels;
    // Device pixels per logical pixel (2 on a doubled screen).
    double pixelRatio = 1.0;
    // Bits per pixel times planes.
    int depth = 32;
    bool operator==(const Screen&) const = default;
};

// The screens, the primary display's capabilities and the desktop window's
// rectangle.
class Display {
public:
    virtual ~Display() = default;
    virtual int bitsPerPixel() const = 0;
    virtual int planes() const = 0;
    // Whether the device has the palette capability (8 bits per pixel or fewer).
    virtual bool hasPaletteCapability() const = 0;
    // Entries of the system palette (2^depth) where there is a palette, else 0.
    virtual int paletteSize() const = 0;
    // The device's number of colours; -1 above 8 bits per pixel.
    virtual int numColors() const = 0;
    // (0, 0) to (width, height) of the primary screen, in logical pixels: the
    // place of dialogs, which scale with the screen like any dialog.
    virtual Rect desktopRect() const = 0;
    // Every screen, the primary first. Never empty: without any screen, one
    // 0 x 0 stand-in of 32 bits per pixel.
    virtual std::vector<Screen> screens() const = 0;
    // The ICC profile the window system publishes for the screen with that
    // id, as its bytes; empty when it publishes none (or the screen is gone).
    virtual std::vector<std::uint8_t> colourProfile(int /*screenId*/) const { return {}; }
};

// The screen under the centre of frame (logical desktop coordinates); the
// primary, the first of screens, when no screen or more than one (mirrored
// screens) holds that point. screens must not be empty.
const Screen& screenUnderCentre(const std::vector<Screen>& screens, const Rect& frame);
// The screen with that id; the primary when it has gone. screens must not be
// empty.
const Screen& screenOrPrimary(const std::vector<Screen>& screens, int id);
// Whether any screen holds the centre of frame.
bool centreOnAScreen(const std::vector<Screen>& screens, const Rect& frame);

} // namespace platform
