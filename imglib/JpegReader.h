#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the file starts like a JPEG (the start-of-image marker).
bool recognisesJpeg(PictureSource& source);

// Decodes the JPEG with libjpeg-turbo's libjpeg interface (its SIMD kept), a
// row at a time into the sink, which turns it upright by its EXIF
// orientation (all eight values). The whole file is held while it decodes; a
// progressive or multi-scan file's coefficients count into the size budget.
// Decoder warnings (a truncated or slightly damaged file) are accepted and
// what was decoded is kept: the rows libjpeg fills in past the damage (grey
// or the last colour decoded), black where it wrote nothing; a fatal error
// after an earlier warning keeps the rows decoded so far, black below. A
// fatal error without one gives kImgLibUnsupported. kNotMine for a file whose
// header the TurboJPEG interface refuses (unusual sampling factors): Qt's
// JPEG reader takes those.
int readJpeg(PictureSource& source, RowSink& sink);

} // namespace imglib
