#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// The bytes libjpeg-turbo holds besides the output while it decodes the JPEG
// in [jpeg, jpeg + size): for a progressive file, or one whose first scan
// does not carry every component, every DCT coefficient of the picture (two
// bytes each, 64 per 8 x 8 block of each component, blocks padded to whole
// MCUs); 0 for a single-scan file, which is decoded a row of MCUs at a time,
// and for a file whose frame header cannot be read (the decoder refuses it).
// Reads only within the bytes and stops at the first scan.
std::uint64_t jpegCoefficientBytes(const std::uint8_t* jpeg, std::size_t size);

} // namespace imglib
