#pragma once

namespace platform {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The primary display's capabilities and the desktop window's rectangle.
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
    // (0, 0) to (width, height) of the primary screen, in pixels.
    virtual Rect desktopRect() const = 0;
};

} // namespace platform
