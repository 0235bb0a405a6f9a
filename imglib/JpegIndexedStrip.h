#pragma once

#include <cstdint>
#include <vector>

#include "imglib/JpegEntropyIndex.h"
#include "imglib/JpegStrips.h"

namespace imglib {

// The JPEG of `strip` (cut from `index`, see cutJpegStrips) of the JPEG
// `jpeg` that `index` was made from: the header with the strip's height,
// the entropy data of its rows shifted to begin a byte, the first DC value
// of each component coded as it stands (a decoder begins predicting from
// 0), an end-of-image marker. Reads only the bytes the index points into.
std::vector<std::uint8_t> jpegOfIndexedStrip(
    const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip);

} // namespace imglib
