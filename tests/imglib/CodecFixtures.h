#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "PictureFixtures.h"

// HEIC, AVIF and JPEG XL files encoded at test time by the libraries that
// decode them, SVG drawings written out, and headers that claim sizes their
// data does not have.
namespace imglib_test {

enum class HeifCodec { hevc, av1 };

// `image` (its alpha kept when it has one) as a HEIF file of that codec,
// lossy at a high quality, with irot/imir boxes recording the EXIF-numbered
// `orientation` that turns it upright.
// With `premultiplied` the alpha is stored as associated ('prem'): the
// colours go in multiplied by it.
// With `nclxPrimaries` (an ISO/IEC 23091-2 code: 12 for Display P3) the file
// records those primaries with sRGB's curve in an nclx colour box.
Bytes encodeHeif(const QImage& image, HeifCodec codec, int orientation = 1, bool premultiplied = false,
    int nclxPrimaries = 0);
// `heif` with every image-spatial-extent property ('ispe') claiming the size.
Bytes withHeifSize(const Bytes& heif, std::uint32_t width, std::uint32_t height);
// `heif`, an HEVC file whose primary picture libheif writes as a grid of one
// tile, with
// the grid's output size (in the descriptor it keeps in 'idat') replaced.
Bytes withHeifCanvas(const Bytes& heif, std::uint16_t width, std::uint16_t height);

// `image` as a lossless JPEG XL file (its alpha kept when it has one, grey
// when `grey`), recording `orientation`; a bare codestream or, with
// `container`, wrapped in the ISO box container. Its colours are sRGB, or
// those of the ICC profile `icc` when one is given.
Bytes encodeJxl(const QImage& image, int orientation = 1, bool container = false, bool grey = false,
    const Bytes& icc = {});
// A JPEG XL codestream header claiming width x height (each at most 2^18)
// with default metadata, and nothing after it.
Bytes jxlClaiming(std::uint32_t width, std::uint32_t height);

// An SVG drawing of `quadrants` (red, green, blue, yellow from the top left)
// in a view box of viewWidth x viewHeight, with the root's width and height
// attributes as given (left out when empty).
Bytes svgQuadrants(int viewWidth, int viewHeight, const std::string& width, const std::string& height);

// The first half of `bytes`.
Bytes firstHalf(const Bytes& bytes);

} // namespace imglib_test
