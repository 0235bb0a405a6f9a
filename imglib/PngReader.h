#pragma once

#include "imglib/DibBlock.h"
#include "imglib/PictureFile.h"

namespace imglib {

// True when the file starts with the PNG signature.
bool looksLikePng(const PictureFile& file);

// Decodes the PNG `file` through libspng as it is read, a scanline at a time
// straight into the rows of a new block: the compressed bytes are never held
// whole and no full-size picture besides the block is made. Palette pictures
// and grey pictures that Qt's reader would give a colour table (fewer than 8
// bits, or 8 bits with a transparent grey) become 8-bit blocks keeping that
// table; all others 32-bit blocks, 16-bit channels rounded to 8 bits as Qt
// rounds them. Transparent colours are laid over black; gamma and colour
// profiles are not applied. The size checked against the limits is the
// header's, which is the size libspng decodes. A damaged or truncated file
// gives kImgLibUnsupported. Returns an error code.
int readPng(PictureFile& file, DibPtr& out);

} // namespace imglib
