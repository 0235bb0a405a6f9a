/*
 * Converts runs of a picture's pixels in place, whatever layout each call names. The layout is
 * mapped to a transform layout, if it has one, and the transform found for it is kept until a call
 * names another layout. That kept state changes without a lock, so threads must not share one
 * object unguarded.
 */
#include "imglib/ColourStep.h"

#include <optional>
#include <utility>

namespace imglib {

namespace {

// The transform layout of the samples a pixel layout carries; none where no
// profile applies.
std::optional<TransformLayout> transformLayoutOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::bgrx:
    case PixelLayout::bgraPremultiplied:
    case PixelLayout::bgraStraightQt:
        return TransformLayout::bgrx;
    case PixelLayout::rgb:
        return TransformLayout::rgb;
    case PixelLayout::rgbaPremultiplied:
    case PixelLayout::rgbaStraight:
    case PixelLayout::rgbaStraightQt:
        return TransformLayout::rgbx;
    case PixelLayout::rgba16StraightQt:
        return TransformLayout::rgbx16;
    case PixelLayout::grey:
        return TransformLayout::grey;
    case PixelLayout::grey16:
        return TransformLayout::grey16;
    case PixelLayout::cmykInverted:
    case PixelLayout::index8:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ColourStep::ColourStep(ColourDescription description)
    : description_(std::move(description))
{ }

const ColourTransform* ColourStep::transformFor(PixelLayout layout)
{
    // Null is an answer worth keeping too, so `looked_` and not the pointer tells whether a lookup
    // was made; otherwise a picture without a transform would repeat it for every run.
    if (!looked_ || layout != layout_) {
        const std::optional<TransformLayout> samples = transformLayoutOf(layout);
        transform_ = samples ? colourTransformFor(description_, *samples) : nullptr;
        layout_ = layout;
        looked_ = true;
    }
    return transform_.get();
}

bool ColourStep::converts(PixelLayout layout)
{
    return transformFor(layout) != nullptr;
}

void ColourStep::transform(PixelLayout layout, std::uint8_t* pixels, std::size_t count)
{
    if (const ColourTransform* transform = transformFor(layout))
        transform->apply(pixels, count);
}

} // namespace imglib
