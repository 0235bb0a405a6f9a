#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// Reads a PNG or BMP header from the file's first bytes, before any decoder
// looks at them, and answers for the picture it describes:
// - kImgLibUnsupported when the bytes start like one of these formats but the
//   file is too short to hold the header, or the header is one that no
//   decoder would accept (a text file that happens to begin with "BM");
// - kImgLibOutOfMemory when the picture the decoder would make is beyond the
//   limits (checkPictureSize);
// - kImgLibNoError otherwise, and for bytes of any other format.
// Some decoders give no size at all for a header beyond the limits, so the
// claim is answered here.
int checkPictureHeader(const std::uint8_t* data, std::size_t size);

// The number of bytes checkPictureHeader needs of a PNG: its signature and
// its header chunk.
inline constexpr std::size_t kPngHeaderBytes = 33;

} // namespace imglib
