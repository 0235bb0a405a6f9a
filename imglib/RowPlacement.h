#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/ExifOrientation.h"
#include "imglib/FitBox.h"

struct PackedDib;

namespace imglib {

// Where the stored rows of a picture go in its block: the row sink's
// geometry. A placement knows the stored size, the orientation that turns the
// stored rows upright and the block's (upright, possibly reduced) size, and
// decides for each stored row whether and where its pixels land.
//
// The sink drives it so, for every stored row y a reader hands in:
// wantsRow(y); the stored columns() picked from the row, in order (gathered
// by the sink, then colour-transformed and converted to block pixels into
// rowDestination(y)); rowPlaced(y). finish() after the last row.
//
// The placement of this file samples nearest-neighbour. A reduction of
// another kind (an area average, say) is another RowPlacement: asking for
// every column (columns() empty) it sees each converted stored row whole in
// rowDestination/rowPlaced and writes the block itself; makePlacement is
// where it is chosen.
class RowPlacement {
public:
    virtual ~RowPlacement() = default;

    // True when stored row y shows in the block at all; a reader may leave
    // out the work for a row that does not.
    virtual bool wantsRow(std::int64_t y) const = 0;
    // The stored columns the block takes of a wanted row, in the order
    // rowDestination wants them; empty for every column in stored order.
    virtual const std::vector<std::uint32_t>& columns() const = 0;
    // Where the converted pixels of wanted stored row y go (owned by the
    // placement, valid until rowPlaced(y)).
    virtual std::uint8_t* rowDestination(std::int64_t y) = 0;
    // Stored row y is in rowDestination(y).
    virtual void rowPlaced(std::int64_t y) = 0;
    // Pixels of stored row y at columns first, first + step, ... (count of
    // them; an interlaced pass), already block pixels. Upright pictures only.
    virtual void placeSparse(std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count,
        const std::uint8_t* pixels)
        = 0;
    // After the last row: the block's pixels that no row reached are made
    // black (0 in an 8-bit block).
    virtual void finish() = 0;
    // True when whole rows may come in any order and from several threads
    // at once, no row twice (rowDestination and rowPlaced of distinct rows
    // touch nothing in common), so that a decoder may hand them from every
    // strip as it decodes; false when the placement needs them top to
    // bottom.
    virtual bool takesRowsInAnyOrder() const { return false; }
};

// The placement into `dib` (made for `blockSize`, upright) of a picture
// stored `stored` pixels large with `orientation`; pixels of `pixelBytes`
// (1 or 4) bytes. The block must outlive the placement.
std::unique_ptr<RowPlacement> makePlacement(
    PackedDib* dib, PixelSize stored, Orientation orientation, std::size_t pixelBytes);

// The size of the picture once `orientation` has turned it upright.
PixelSize uprightSize(PixelSize stored, Orientation orientation);

} // namespace imglib
