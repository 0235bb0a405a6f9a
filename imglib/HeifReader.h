#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the bytes start like a HEIF file that libheif can read: HEIC
// (HEVC) and AVIF (AV1) still pictures and the primary picture of a sequence.
bool recognisesHeif(PictureSource& source);

// Decodes the primary picture of the HEIF file (held whole) with libheif into
// the sink (32-bit), with the file's rotation, mirror and crop
// applied (its EXIF orientation, which HEIF files repeat for other readers,
// is not applied again) and any transparency laid over black. The size the
// file's item properties give, after those transforms, for a picture
// composed of tiles or layers the size of its canvas, and what the codec
// configuration of every item decoded says it will make (HeifCodedSize) are
// checked before anything is decoded; libheif decodes at most
// kHeifTilesInFlight tiles at once and takes a width or height up to
// kImgLibMaxDimension. libheif decodes into a picture of its own (it takes
// no caller's buffer), whose rows are then handed to the sink. Returns an
// error code: kImgLibOutOfMemory beyond the size limits (or libheif's own),
// kImgLibUnsupported for a damaged or truncated file.
int readHeif(PictureSource& source, RowSink& sink);

} // namespace imglib
