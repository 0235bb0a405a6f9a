#pragma once

#include <span>

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// A reader's answer for a file it recognised but does not read after all
// (an animated WebP for the still-picture reader, a JPEG whose header
// libjpeg refuses): the table asks the next row. A reader gives it only
// before it has read from the file's stream or begun the sink. Never
// reported to ImgLib's callers.
inline constexpr int kNotMine = -1;

// One format: how it is recognised from the file's content (never its name)
// and the reader that decodes it into the sink. Each reader's header says
// what it reads and how.
struct Decoder {
    const char* name;
    bool (*recognises)(PictureSource& source);
    // An error code or kNotMine; on kImgLibNoError the sink has begun and
    // holds every row the picture has.
    int (*read)(PictureSource& source, RowSink& sink);
};

// The decoders in the order they are asked. The formats decoded as they are
// read come first, those whose library needs the whole file after them, and
// the catch-all of Qt's image readers last: it recognises every file.
std::span<const Decoder> decoderTable();

// Decodes the picture through the first row that recognises it and does not
// pass it on. Returns an error code: kImgLibUnsupported when no row reads it.
int decodePicture(PictureSource& source, RowSink& sink);

// True when a row before the catch-all recognises the content, or Qt's
// readers recognise it as one of the formats the catch-all reads.
bool recognisesPicture(PictureSource& source);

} // namespace imglib
