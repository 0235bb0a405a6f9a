#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/DibBlock.h"

namespace imglib {

// True when the bytes start with a GIF signature.
bool looksLikeGif(const std::uint8_t* data, std::size_t size);

// Decodes the first frame of the GIF in [data, data + size) through giflib,
// a row at a time straight into a new 32-bit block, as Qt's reader shows it:
// the canvas is the logical screen (or, where a side of it is 0 or not
// believable, the frame's extent: gifCanvasSide), the frame is clipped to it,
// and the canvas outside the frame is the background colour, or black when
// the frame has a transparent colour. Transparent pixels are black. A frame
// whose data ends early shows what was decoded, the canvas below it.
// Besides the block only one row of the frame is held. Returns an error code.
int readGif(const std::uint8_t* data, std::size_t size, DibPtr& out);

} // namespace imglib
