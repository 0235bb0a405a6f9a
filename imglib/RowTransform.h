#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/PixelLayout.h"

namespace imglib {

// A colour step on the pixels as the reader hands them (the colour-managed
// conversion of a picture's embedded profile, say): transform() is called
// once for each piece of a row that reaches the block (after the sampling,
// so only the pixels shown are transformed), in place, in the picture's own
// layout, before the sink lays them over black and converts them; a
// reduction that averages (AveragedPlacement) calls it on its result, in the
// block's bgrx, instead. It must not change the layout's width.
class RowTransform {
public:
    virtual ~RowTransform() = default;
    virtual void transform(PixelLayout layout, std::uint8_t* pixels, std::size_t count) = 0;
};

} // namespace imglib
