#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/DibBlock.h"
#include "imglib/ExifOrientation.h"

namespace imglib {

// Decodes a JPEG whose orientation turns it by 90 degrees (transposed,
// turnedLeft, transversed, turnedRight) into a new 32-bit block, upright.
// libjpeg-turbo's scanline interface decodes a band of 16 rows at a time into
// a small buffer, and each band is written turned into the block: no
// full-size intermediate and no pass over the block besides the writes.
// Warnings are accepted as in readJpeg; a fatal error gives
// kImgLibUnsupported. Returns an error code.
int readJpegTurned(const std::uint8_t* data, std::size_t size, Orientation orientation, DibPtr& out);

// Turns CMYK as libjpeg returns it (inverted, the way Adobe software stores
// it) into B, G, R, 0xFF in place, over [pixels, pixels + bytes).
void cmykToBgrx(std::uint8_t* pixels, std::size_t bytes);

} // namespace imglib
