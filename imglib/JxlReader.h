#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the file starts like a JPEG XL file: a bare codestream or the
// ISO box container.
bool recognisesJxl(PictureSource& source);

// Decodes the JPEG XL picture (the whole file held) with libjxl into the
// sink, upright by its orientation (libjxl turns it), any transparency laid
// over black; of an animation the first frame. The size is checked from the
// codestream's header (after the orientation's quarter turn) before the block
// or any picture buffer exists. libjxl then decodes into the sink's whole
// picture (the block's own rows at full size), top-down in R, G, B, A order,
// and one pass turns them into the block's order and pixels. (Its scanline
// callback, which could hand rows instead, makes libjxl 0.7 allocate working
// buffers of about four times the block afresh on each decode.) The decode
// runs on as many threads as libjxl suggests for the picture's size. Returns
// an error code: kImgLibOutOfMemory beyond the size limits,
// kImgLibUnsupported for a damaged or truncated file.
int readJxl(PictureSource& source, RowSink& sink);

} // namespace imglib
