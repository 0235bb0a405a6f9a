#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the file starts like a WebP (a RIFF container of type WEBP).
bool recognisesWebp(PictureSource& source);

// Decodes a still WebP through libwebp's incremental decoder as the file is
// read, into the sink's whole-picture rows (the block itself at full size),
// colours with transparency laid over black. The size checked against the
// limits is the canvas the file's header gives. A damaged or truncated file
// gives kImgLibUnsupported; an animation, which libwebp's still-picture
// decoder does not take, kNotMine (Qt's reader shows its first frame).
int readWebp(PictureSource& source, RowSink& sink);

} // namespace imglib
