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
// picture buffer exists; libjxl then hands over each decoded scanline, which
// goes straight into the block's bottom-up rows. The decode runs on as many
// threads as libjxl suggests for the picture's size. Returns an error code:
// kImgLibOutOfMemory beyond the size limits, kImgLibUnsupported for a damaged
// or truncated file.
int readJxl(const std::uint8_t* data, std::size_t size, DibPtr& out);

} // namespace imglib
