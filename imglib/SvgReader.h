#pragma once

#include <cstdint>

#include "imglib/PictureSource.h"
#include "imglib/RowSink.h"

namespace imglib {

// True when the bytes hold an XML document (UTF-8, a byte-order mark
// allowed) whose root element is <svg>.
bool recognisesSvg(PictureSource& source);

// The screen drawings are fitted to; 0 x 0 while it is not known. Kept for
// the whole process, shared by all threads.
void setScreenSize(std::int32_t width, std::int32_t height);

// Draws the SVG drawing (the file held whole) with Qt's SVG renderer into the
// sink (32-bit), on black. The drawing's intrinsic size (the root's width
// and height, both given in absolute units) is used as it is when it fits
// the screen; a drawing larger than the screen, or without an intrinsic size
// (only a view box, or percentages), is drawn at the largest size of its
// aspect ratio that fits the screen. While no screen is known a drawing is
// drawn at its intrinsic size, or without one at the size of its view box.
// The size is checked before the block exists; the renderer then draws
// into the sink's whole picture (the block's own rows at full size), upside
// down for their bottom-up order. Text in a drawing needs Qt's font database, so drawings are drawn
// only where a QGuiApplication exists; without one the answer is
// kImgLibUnsupported, as it is for a drawing Qt cannot read and for one that
// links a picture in another file (<image> with anything but a data: URI),
// which the renderer would open and read however long that blocks. A
// drawing whose elements, each <use> expanded, exceed the element budget
// (SvgBudget) is kImgLibOutOfMemory before the renderer reads it.
int readSvg(PictureSource& source, RowSink& sink);

} // namespace imglib
