#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imglib/ImgLib.h"

namespace imglib {

struct DibRelease {
    void operator()(PackedDib* dib) const;
};
// The library's owning handle on a block of its pool: a block being built
// until release() hands it across the C edge, and in the library's tests a
// block the C functions returned.
using DibPtr = std::unique_ptr<PackedDib, DibRelease>;

// What a new block holds: its size, 8 or 32 bits per pixel, and the number of
// colour-table entries it has room for.
struct DibShape {
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned bitCount = 32;
    unsigned colours = 0;
};

// The pixel budget of this machine: kImgLibMaxPixels, or fewer where a
// quarter of the physical memory cannot hold their 32-bit block.
std::int64_t pixelBudget();

// kImgLibNoError for a size a block may have; kImgLibUnsupported for a width
// or height below 1 (no picture has it); kImgLibOutOfMemory above
// kImgLibMaxDimension or beyond pixelBudget(). `workingBytes` is what the
// decoder needs besides the block while it decodes (a progressive JPEG's
// coefficients): the two together must fit in the 32-bit block of the pixel
// budget. 64-bit arithmetic throughout, so no claimed size can overflow it.
int checkPictureSize(std::int64_t width, std::int64_t height, std::uint64_t workingBytes = 0);

// Makes a block of `shape` with its header filled in (biClrUsed = colours) and
// the colour table and rows left for the caller to write. Returns an error
// code and leaves `out` empty on failure.
int makeDib(const DibShape& shape, DibPtr& out);

// Moves the rows of a block whose table has shrunk to `colours` entries down
// behind the shorter table and records the new length.
void shrinkColourTable(PackedDib* dib, unsigned colours);

// Swaps the block's rows end for end: rows written top-down become bottom-up.
void flipRows(PackedDib* dib);

} // namespace imglib
