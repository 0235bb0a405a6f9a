#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/ColourDescription.h"

namespace imglib {

// Converts a picture's pixels from the colours its file gives them to the
// colours of the screen: the screen's profile where one is known
// (setDisplayProfile), else sRGB. Perceptual intent. Immutable once made, so
// one transform serves any number of threads at once.
class ColourTransform {
public:
    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    // Converts `count` pixels of the block's layout (the bytes B, G, R, X,
    // as in 32-bit rows and in colour tables) in place; X is left as it is.
    // A grey picture's transform reads B and writes B, G and R.
    void apply(std::uint8_t* pixels, std::size_t count) const;

private:
    friend class TransformCache;
    explicit ColourTransform(void* handle)
        : handle_(handle)
    { }
    void* handle_; // cmsHTRANSFORM
};

// The transform for a picture of that description and model, or null when
// its pixels are to stay exactly as decoded: colour management off, an
// untagged or sRGB picture (whatever the screen), a profile that is unusable
// or sRGB by another name (ColourProfile). Never fails otherwise: a profile
// lcms2 cannot convert from is ignored. One transform is made per pair of
// source and destination profiles and kept for the next picture that has
// them (the last 16 pairs, fewer when their profiles are large).
std::shared_ptr<const ColourTransform> colourTransformFor(
    const ColourDescription& description, ColourModel model);

// The ICC profile of the screen the pictures are shown on; empty for sRGB.
// A profile that cannot be converted into is ignored (sRGB). Process-wide,
// kept until the next call; pictures read afterwards use it.
void setDisplayProfile(const std::vector<std::uint8_t>& icc);

// Colour management on (the default) or off. Process-wide.
void setColourManagement(bool on);

} // namespace imglib
