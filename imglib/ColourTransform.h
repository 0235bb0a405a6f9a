#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/ColourDescription.h"

namespace imglib {

// The pixel layouts a transform converts in place: 8-bit B, G, R, X (the
// block's own, and colour tables'), 8-bit R, G, B, 8-bit R, G, B, X, 16-bit
// R, G, B, X in native order, 8- and 16-bit grey. X (alpha, or a byte left
// out) is never touched.
enum class TransformLayout { bgrx, rgb, rgbx, rgbx16, grey, grey16 };

// Converts a picture's pixels from the colours its file gives them to the
// colours of the screen: the screen's profile where one is known
// (setDisplayProfile), else sRGB; grey pictures, which stay grey, to sRGB's
// grey. Perceptual intent. Immutable once made, so one transform serves any
// number of threads at once.
class ColourTransform {
public:
    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    // Converts `count` pixels of the layout it was made for, in place.
    void apply(std::uint8_t* pixels, std::size_t count) const;

private:
    friend class TransformCache;
    ColourTransform(void* handle, std::size_t pixelBytes)
        : handle_(handle)
        , pixelBytes_(pixelBytes)
    { }
    void* handle_; // cmsHTRANSFORM
    std::size_t pixelBytes_;
};

// The transform for pixels of that layout from a picture of that
// description, or null when they are to stay exactly as decoded: colour
// management off, an
// untagged or sRGB picture (whatever the screen), a profile that is unusable
// or sRGB by another name (ColourProfile). Never fails otherwise: a profile
// lcms2 cannot convert from is ignored. One transform is made per source
// profile, layout and destination and kept for the next picture that has
// them (the last 16 pairs, fewer when their profiles are large).
std::shared_ptr<const ColourTransform> colourTransformFor(
    const ColourDescription& description, TransformLayout layout);

// The ICC profile of the screen the pictures are shown on; empty for sRGB.
// A profile that cannot be converted into is ignored (sRGB). Process-wide,
// kept until the next call; pictures read afterwards use it.
void setDisplayProfile(const std::vector<std::uint8_t>& icc);

// Colour management on (the default) or off. Process-wide.
void setColourManagement(bool on);

} // namespace imglib
