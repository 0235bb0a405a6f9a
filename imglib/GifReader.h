#pragma once

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the file starts with a GIF signature.
bool recognisesGif(PictureSource& source);

// Decodes the first frame of the GIF through giflib as it is read, a row at
// a time into the sink (32-bit), as Qt's reader shows it:
// the canvas is the logical screen (or, where a side of it is 0 or more than
// ten times the frame's and above 16384, the frame's offset plus extent), the
// frame is clipped to it,
// and the canvas outside the frame is the background colour, or black when
// the frame has a transparent colour. Transparent pixels are black. A frame
// whose data ends early shows what was decoded, the canvas below it.
// The canvas is checked against the limits before the block is made. Besides
// the block only the colour tables and one row of the frame and the canvas
// are held. Returns an error code.
int readGif(PictureSource& source, RowSink& sink);

} // namespace imglib
