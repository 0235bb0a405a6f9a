#pragma once

#include "imglib/DibBlock.h"
#include "imglib/PictureFile.h"

namespace imglib {

// True when the file starts like a WebP (a RIFF container of type WEBP).
bool looksLikeWebp(const PictureFile& file);

// readWebp's answer for an animated WebP, which libwebp's still-picture
// decoder does not take; the caller may try another reader. Never reported to
// ImgLib's callers.
inline constexpr int kWebpAnimated = -2;

// Decodes the still WebP `file` through libwebp's incremental decoder as it
// is read, straight into the rows of a new 32-bit block, colours with
// transparency laid over black. The size checked against the limits is the
// canvas the file's header gives. A damaged or truncated file gives
// kImgLibUnsupported. Returns an error code or kWebpAnimated.
int readWebp(PictureFile& file, DibPtr& out);

} // namespace imglib
