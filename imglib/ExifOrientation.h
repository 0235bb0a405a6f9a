#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// EXIF orientation values: how the stored rows must be turned to stand upright.
enum class Orientation {
    upright = 1,
    mirrored = 2, // mirror left to right
    upsideDown = 3, // turn by 180 degrees
    flipped = 4, // mirror top to bottom
    transposed = 5, // mirror about the top-left to bottom-right diagonal
    turnedLeft = 6, // stored turned left: turn 90 degrees clockwise
    transversed = 7, // mirror about the other diagonal
    turnedRight = 8, // stored turned right: turn 90 degrees anticlockwise
};

// The orientation recorded in a JPEG's APP1 Exif segment (IFD0, tag 0x0112),
// or upright when there is none or it is malformed. Reads only within
// [jpeg, jpeg + size) and stops at the first scan.
Orientation jpegOrientation(const std::uint8_t* jpeg, std::size_t size);

} // namespace imglib
