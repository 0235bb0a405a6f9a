#pragma once

#include "imglib/DibBlock.h"

namespace imglib {

// Quantises `dib` (a block of ours, 8 or 32 bits) into a new 8-bit block of
// at most `colours` table entries (2 to 256), with Floyd-Steinberg style error
// diffusion when `dither` is set. Returns an error code; `dib` is untouched.
int reduceColours(const PackedDib* dib, unsigned colours, bool dither, DibPtr& out);

} // namespace imglib
