#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/DibBlock.h"
#include "imglib/PictureFile.h"

namespace imglib {

// Decodes a picture of any other supported format (BMP, PBM, PGM, PPM, XPM,
// TIFF, WebP, TGA) held in [data, data + size) through Qt's image
// readers into a new block, upright by the file's own orientation where the
// format carries one. `path` gives the format hint by its suffix; the content
// decides when the two disagree. Pictures with a colour table of up to 256
// entries become 8-bit blocks keeping that table; all others 32-bit blocks.
// Colours with transparency are laid over black. Returns an error code.
// JPEG is taken only when `jpeg` is set: for the few files whose header the
// JPEG reader of our own refuses.
int readWithQt(const std::uint8_t* data, std::size_t size, const char* path, DibPtr& out, bool jpeg = false);

// True for the formats Qt reads that are often stored uncompressed (BMP,
// PBM/PGM/PPM, TIFF) and for WebP: those are read from the file as Qt's
// reader asks for its bytes, so that a file as large as its picture is never
// held in memory beside the block.
bool looksLikeQtStreamed(const PictureFile& file);

// As readWithQt above, reading from the file itself as the reader asks.
int readWithQt(const PictureFile& file, const char* path, DibPtr& out);

} // namespace imglib
