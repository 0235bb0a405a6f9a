#pragma once

#include <cstdint>

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the file starts with the PNG signature.
bool recognisesPng(PictureSource& source);

// Decodes the PNG through libspng as the file is read, a scanline at a time
// into the sink (an interlaced file's passes as they come): the compressed
// bytes are never held whole. Palette pictures and grey pictures that Qt's
// reader would give a colour table (fewer than 8 bits, or 8 bits with a
// transparent grey) become 8-bit blocks keeping that table; all others 32-bit
// blocks, 16-bit channels rounded to 8 bits and transparent colours laid over
// black as Qt rounds them. The colour chunks (sRGB, iCCP, gAMA with cHRM)
// are handed to the sink to convert the colours by. The
// size checked against the limits is the header's, which is the size libspng
// decodes. A damaged or truncated file gives kImgLibUnsupported.
//
// A picture of 8-bit RGB or RGBA of kPngPipelinePixels or more has its
// rows decoded on two threads (PngRowPipeline), the chunks around them read
// by libspng as above: the same pixels and the same verdict on damage.
int readPng(PictureSource& source, RowSink& sink);

// From this size on, the pipeline pays for its thread.
constexpr std::uint64_t kPngPipelinePixels = std::uint64_t(1) << 20;

// readPng with the pipeline used from `pipelinePixels` on (0: always where
// the picture allows it; UINT64_MAX: never), for comparing the two ways;
// `pipelined`, when given, says whether the rows went through it.
int readPngPipelinedFrom(
    PictureSource& source, RowSink& sink, std::uint64_t pipelinePixels, bool* pipelined = nullptr);

} // namespace imglib
