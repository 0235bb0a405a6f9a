#pragma once

#include <cstdint>
#include <string_view>

#include "base/SlideLook.h"
#include "platform/Display.h"

// Caption colours, 0x00BBGGRR.
inline constexpr std::uint32_t kCaptionLightGrey = 0xDCDCDC;
inline constexpr std::uint32_t kCaptionRed = 0x0000FF;

// The caption bar as the playback drives it. Implemented by the CaptionBar
// widget; tests use a recording double.
class Caption {
public:
    virtual ~Caption() = default;
    // Keeps at most 259 characters, lower-cased (ASCII A-Z only). No repaint.
    virtual void setText(std::string_view text) = 0;
    // Stores the text colour (0x00BBGGRR), seen at the next paint.
    virtual void setColour(std::uint32_t colour) = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Invalidates the whole bar and paints it before returning.
    virtual void paintNow() = 0;
    // Sizes the bar for a show on a screen of that logical size. The template
    // size keeps the template's bar and the default font; any other size is a
    // font of that many points, or a line that share of the screen's height,
    // on a bar as wide as the screen and one line of that font high. Leaves
    // the bar's place and visibility alone; no repaint.
    virtual void fitText(const CaptionSize& size, const platform::Size& screen) = 0;
    // The bar's client size in logical pixels.
    virtual platform::Size clientSize() const = 0;
    // Moves the bar's top-left corner to (x, y), logical pixels from the top-
    // left corner of the show's screen (the backdrop's), without resizing it,
    // and hides it.
    virtual void moveAndHide(int x, int y) = 0;
};
