#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// Qt's image readers, for the formats no reader of our own takes: BMP, PBM,
// PGM, PPM, XPM, TIFF, TGA, animated WebP (its first frame), and the JPEGs
// whose header our JPEG reader passes on. The content decides the format;
// the path's suffix is tried first as a hint. Pictures come out upright by
// the file's own orientation where the format carries one. Pictures with a
// colour table of up to 256 entries become 8-bit blocks keeping that table;
// all others 32-bit blocks, colours with transparency laid over black as Qt
// rounds them. A 32-bit or 8-bit picture is decoded by Qt into the sink's
// whole-picture rows (the block itself at full size); other pixel formats
// that fit in those rows (grey levels, 16- and 24-bit colour, ...) are
// decoded there in Qt's format and widened a row at a time; anything else
// (16-bit channels, turned pictures) goes through Qt's own image, whose rows
// are then handed to the sink. Qt's allocation limit
// (QImageReader::setAllocationLimit, process-wide) is set once to the 32-bit
// block of the pixel budget.

// BMP, PBM/PGM/PPM and TIFF (often stored uncompressed), and a WebP (an
// animation, which the still-WebP reader passes on): read from the file as
// Qt's reader asks for its bytes, so a file as large as its picture is never
// held in memory beside the block.
bool recognisesQtStreamed(PictureSource& source);
int readQtStreamed(PictureSource& source, RowSink& sink);

// A JPEG, read whole by Qt's JPEG reader.
int readJpegWithQt(PictureSource& source, RowSink& sink);

// Any other file, read whole; the format must be one of those above.
bool recognisesAnyFile(PictureSource& source);
int readWithQt(PictureSource& source, RowSink& sink);

// True when Qt's readers recognise the file's content as one of the formats
// above (the suffix is not consulted).
bool qtRecognises(PictureSource& source);

} // namespace imglib
