#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// The five filter types a PNG scanline may be stored with.
constexpr std::uint8_t kPngFilterTypes = 5;

// Undoes the filter of one scanline of 3 or 4 bytes a pixel, in place:
// `row` holds `bytes` filtered bytes (the filter-type byte not included),
// `previous` the same number of bytes of the row above as unfiltered, all
// zero for the first row. Returns false for a filter type above 4. Each pixel
// is worked out on all its channels at once, so that the serial chain of a
// row (every pixel depends on the one to its left) is one pixel long, not
// one byte.
bool unfilterPngRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
    unsigned pixelBytes);

} // namespace imglib
