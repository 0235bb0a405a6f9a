#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// The scans of the JPEG in [jpeg, jpeg + size), counted as a decoder meets
// them: start-of-scan markers between the segments and after the
// entropy-coded data (where 0xFF stands before a stuffed zero or a restart
// marker). Counting stops at the end-of-image marker, at a segment whose
// length runs past the end, and once the count passes `stopAfter` (the
// caller needs to know no more). Reads only within the bytes.
std::uint64_t countJpegScans(const std::uint8_t* jpeg, std::size_t size, std::uint64_t stopAfter);

} // namespace imglib
