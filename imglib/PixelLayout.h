#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// How a reader's pixels are laid out in the rows it hands the row sink: the
// order and width of the samples and what the alpha sample, if any, means.
// Every layout becomes the block's own pixels: 32-bit B, G, R, 0xFF laid over
// black, or, for index8, one table index a byte.
enum class PixelLayout {
    bgrx, // B, G, R and a byte that is left out (the block's own order)
    bgraPremultiplied, // B, G, R, A, colours already multiplied by their alpha
    bgraStraightQt, // B, G, R, A straight, laid over black as Qt rounds it
    rgb, // R, G, B
    rgbaPremultiplied, // R, G, B, A, colours already multiplied (or a fourth byte to leave out)
    rgbaStraight, // R, G, B, A straight, laid over black rounded to nearest
    rgbaStraightQt, // R, G, B, A straight, laid over black as Qt rounds it
    rgba16StraightQt, // 16-bit R, G, B, A in native order, to 8 bits and over black as Qt does
    grey, // one 8-bit grey level
    grey16, // one 16-bit grey level in native order, to 8 bits as Qt rounds it
    cmykInverted, // C, M, Y, K stored inverted, as Adobe software writes them and libjpeg returns them
    index8, // one colour-table index; the block keeps the table
};

// Bytes of one pixel in `layout`.
std::size_t bytesPerPixel(PixelLayout layout);

// Bits of a block pixel made from `layout`: 8 for index8, else 32.
unsigned blockBits(PixelLayout layout);

// Converts `count` pixels of `layout` at `from` into block pixels at `to`.
// `from` and `to` may be the same memory when the layout's pixels are as
// wide as the block's (4 bytes, or index8); otherwise they may not overlap.
void convertPixels(PixelLayout layout, const std::uint8_t* from, std::size_t count, std::uint8_t* to);

// A colour sample laid over black by its alpha, as Qt's qPremultiply
// rounds it (which differs from rounding to nearest in 24 of the 65536
// pairs).
inline std::uint8_t overBlackQt(unsigned sample, unsigned alpha)
{
    const unsigned product = sample * alpha;
    return std::uint8_t((product + (product >> 8) + 0x80) >> 8);
}

// A colour sample laid over black by its alpha, rounded to nearest.
inline std::uint8_t overBlack(unsigned sample, unsigned alpha)
{
    return std::uint8_t((sample * alpha + 127) / 255);
}

} // namespace imglib
