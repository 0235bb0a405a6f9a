#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imglib/ColourDescription.h"
#include "imglib/ColourTransform.h"
#include "imglib/PixelLayout.h"
#include "imglib/RowTransform.h"

namespace imglib {

// The colour step of a picture whose file describes its colours: converts
// the pixels the row sink hands it, in their own layout, with the transform
// colourTransformFor gives for that layout (made on first use, then kept).
// Layouts no profile applies to (CMYK, colour-table indices: the table is
// converted instead, as bgrx) pass unchanged, and so does every pixel of a
// picture that is to be shown as decoded.
class ColourStep : public RowTransform {
public:
    explicit ColourStep(ColourDescription description);

    void transform(PixelLayout layout, std::uint8_t* pixels, std::size_t count) override;

    // Whether any pixel of `layout` would change: false for untagged and
    // sRGB pictures, unusable profiles, and colour management off.
    bool converts(PixelLayout layout);

private:
    const ColourTransform* transformFor(PixelLayout layout);

    ColourDescription description_;
    bool looked_ = false;
    PixelLayout layout_ = PixelLayout::bgrx;
    std::shared_ptr<const ColourTransform> transform_;
};

} // namespace imglib
