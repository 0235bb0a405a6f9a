#pragma once

#include <cstdint>
#include <vector>

namespace imglib {

// A size in pixels.
struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The size a picture of `picture` is shown at in a box of `box` (the show's
// screen, in device pixels): scaled down with its proportions kept, never
// enlarged. Too tall: the height becomes the box's and the width W x B / H;
// then, if still (or only) too wide, the width becomes the box's and the
// height H x R / W, from the picture's own sides. Each scaled side is the
// quotient of the available size and the side that is too long, times the
// other side, in double precision, truncated toward zero (so 596 x 596 in
// 640 x 480 gives 479 x 480). A picture side below 1 counts as 1.
PixelSize fitInBox(PixelSize picture, PixelSize box);

// Which source pixels a nearest-neighbour stretch of `source` pixels onto
// `target` pixels shows, one source index per target index: the rule of Qt's
// raster stretch of an image onto a rectangle of whole pixels (16.16 fixed
// point, the step truncated, the first sample half a step in), so a picture
// sampled here and copied 1:1 shows exactly what that stretch showed.
// `fromFarEnd` is the rule along an axis that is drawn mirrored (the block's
// rows are bottom-up and were drawn upside down), whose first sample is taken
// at the far end. Indices are in the source's own order either way (for rows,
// counted from the top). Both need source >= target >= 1.
std::vector<std::uint32_t> stretchSamples(std::int64_t source, std::int64_t target, bool fromFarEnd);

} // namespace imglib
