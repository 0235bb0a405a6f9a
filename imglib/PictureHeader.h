#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// Reads a PNG, BMP or GIF header from the file's first bytes, before any
// decoder looks at them, and answers for the picture it describes:
// - kImgLibUnsupported when the bytes start like one of these formats but the
//   file is too short to hold the header, or the header is one that no
//   decoder would accept (a text file that happens to begin with "BM");
// - kImgLibOutOfMemory when the picture the decoder would make is beyond the
//   limits (checkPictureSize): for a GIF that is the canvas Qt's reader
//   allocates, which a first frame larger than the logical screen, or a
//   screen of width or height 0, makes larger than the screen;
// - kImgLibNoError otherwise, and for bytes of any other format.
// Some decoders give no size at all for a header beyond the limits, so the
// claim is answered here.
int checkPictureHeader(const std::uint8_t* data, std::size_t size);

// The side of the canvas Qt's GIF reader makes from a side of the logical
// screen and the first frame's offset and extent along it: the screen's,
// unless it is 0 or more than ten times the frame's (and above 16384), when
// the frame's offset plus extent.
std::int64_t gifCanvasSide(std::int64_t screen, std::int64_t offset, std::int64_t frame);

// The number of bytes checkPictureHeader needs of a PNG: its signature and
// its header chunk.
inline constexpr std::size_t kPngHeaderBytes = 33;

} // namespace imglib
