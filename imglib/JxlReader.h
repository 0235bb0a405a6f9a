#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/DibBlock.h"

namespace imglib {

// True when the bytes start like a JPEG XL file: a bare codestream or the
// ISO box container.
bool looksLikeJxl(const std::uint8_t* data, std::size_t size);

// Decodes the JPEG XL picture in [data, data + size) with libjxl into a new
// 32-bit block, upright by its orientation, any transparency laid over black;
// of an animation the first frame. The size is checked from the codestream's
// header (after the orientation's quarter turn) before the block or any
// picture buffer exists. libjxl then decodes straight into the block's rows,
// top-down and in R, G, B, A order, and one pass in place turns them into the
// block's order and pixels. (Its scanline callback, which could write the
// block's order directly, makes libjxl 0.7 allocate working buffers of about
// four times the block afresh on each decode.) The decode runs on as many
// threads as libjxl suggests for the picture's size. Returns an error code:
// kImgLibOutOfMemory beyond the size limits, kImgLibUnsupported for a damaged
// or truncated file.
int readJxl(const std::uint8_t* data, std::size_t size, DibPtr& out);

} // namespace imglib
