#pragma once

#include <QImage>
#include <array>
#include <cstdint>

#include "PictureFixtures.h"

// Colour profiles made at test time by lcms2, pictures that carry them, and
// what lcms2 itself makes of their colours.
namespace imglib_test {

// Display P3 (P3 primaries, D65, the sRGB curve).
Bytes displayP3Profile();
// sRGB's primaries with linear samples.
Bytes linearProfile();
// lcms2's own sRGB, as an sRGB-tagged picture carries it.
Bytes srgbProfile();
// A grey profile with a plain 2.2 curve.
Bytes greyGamma22Profile();
// Bytes that start like a profile and then go wrong.
Bytes corruptProfile();

// Eight flat patches side by side, 8 pixels each, on a height of 8: colours
// whose conversion from a wide gamut or a linear curve moves them visibly.
QImage colourPatches();
inline constexpr int kPatchSize = 8;
inline constexpr int kPatchCount = 8;

// `pixels` (Format_RGB32) converted from `profile` to sRGB by lcms2 itself,
// perceptually (a grey profile reads the green sample).
QImage convertedByLcms(const QImage& pixels, const Bytes& profile, bool grey = false);

// `jpeg` with `profile` in APP2 "ICC_PROFILE" segments of at most
// `chunkBytes` each, after the start-of-image marker.
Bytes withJpegIcc(const Bytes& jpeg, const Bytes& profile, std::size_t chunkBytes = 65519);
// `png` with an iCCP chunk holding `profile` after the header chunk.
Bytes withPngIcc(const Bytes& png, const Bytes& profile);
// `png` with any colour chunks given after its header chunk: an sRGB chunk,
// gAMA (0 leaves it out) and cHRM (white, red, green, blue x and y; empty
// leaves it out).
Bytes withPngColourChunks(
    const Bytes& png, bool srgb, std::uint32_t gama, const std::vector<double>& chrm = {});
// `image` as a lossless WebP, with `profile` in an ICCP chunk when given.
Bytes encodeWebpWithIcc(const QImage& image, const Bytes& profile);

} // namespace imglib_test
