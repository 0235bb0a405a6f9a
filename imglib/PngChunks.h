#pragma once

#include <cstddef>
#include <memory>

#include <spng.h>

#include "imglib/PictureFile.h"

namespace imglib {

using PngDecoder = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// A libspng decoder that reads chunks as the PNG reader does: a damaged
// critical chunk fails, a damaged ancillary one is skipped (as libpng
// does), the chunks it keeps are bounded, and the zlib stream's own
// checksum is not checked (every chunk's CRC covers the same bytes). Null
// when memory cannot be had.
PngDecoder newPngDecoder();

// What a PNG's chunks were, for checking the chunks after its picture data
// apart from the data: the header's depth and colour type, bytes a pixel
// (as stored), and the offsets of the first chunk after the header, of the
// first IDAT chunk and of the chunk after the one the picture's data ended in.
struct PngChunkPlaces {
    std::uint8_t bitDepth = 8;
    std::uint8_t colourType = 2;
    unsigned pixelBytes = 3;
    std::size_t firstData = 0;
    std::size_t afterData = 0;
};

// True when the chunks after the picture's data, to IEND, are what a decode
// of the whole file by libspng accepts: its own rules read them, in a second
// decoder handed the file's chunks before the data, a one-pixel picture's
// data in place of the file's, and the file from `afterData` on. The file is
// read by offset only.
bool pngChunksAfterDataSound(const PictureFile& file, const PngChunkPlaces& places);

} // namespace imglib
