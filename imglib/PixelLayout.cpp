/*
 * Turns rows of decoded samples into the block's pixels. convertPixels picks one loop by layout;
 * apart from index8, which is copied as it is, each loop builds a 32-bit word with 0xFF in the top
 * byte and stores it whole. The loops for four-byte layouts read a pixel completely before they
 * write it, which is what lets them work in place. bytesPerPixel and blockBits give the matching
 * widths and have to agree with these loops.
 */
#include "imglib/PixelLayout.h"

#include <cstring>

namespace imglib {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t load32(const std::uint8_t* at)
{
    // memcpy rather than a pointer cast, since a row need not be aligned for 32-bit access.
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void store32(std::uint8_t* at, std::uint32_t word)
{
    std::memcpy(at, &word, sizeof word);
}

std::uint32_t bgr(unsigned blue, unsigned green, unsigned red)
{
    // Forms 0xFFRRGGBB, which a little-endian machine stores as B, G, R, 0xFF.
    return kOpaque | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
}

// A 16-bit sample to 8 bits, rounded as Qt rounds it.
unsigned to8(std::uint16_t value)
{
    // 65535 gives (65535 - 255 + 128) >> 8 = 255, and 32768 gives 128. The largest sum is 65408,
    // so the result always fits a byte.
    return unsigned(value - (value >> 8) + 0x80) >> 8;
}

std::uint16_t load16(const std::uint8_t* at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Whole 32-bit loads and stores: the compiler keeps these loops vectorised.
void opaqueWords(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i)
        store32(to + 4 * i, load32(from + 4 * i) | kOpaque);
}

void swappedWords(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = load32(from + 4 * i);
        // Green stays put while red and blue change places: bytes 10 20 30 40 (hex) load as
        // 0x40302010 and become 0xFF102030.
        store32(to + 4 * i, kOpaque | (pixel & 0x0000FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu));
    }
}

// One loop for both sample orders and both roundings; `over` is a template parameter, so the
// compiler can inline it for each pixel.
template <typename OverBlack>
void straightRgba(
    const std::uint8_t* from, std::size_t count, std::uint8_t* to, bool bgrOrder, OverBlack over)
{
    const int red = bgrOrder ? 2 : 0, blue = bgrOrder ? 0 : 2;
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
        const unsigned a = from[3];
        store32(to, bgr(over(from[blue], a), over(from[1], a), over(from[red], a)));
    }
}

void rgbPixels(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, from += 3)
        store32(to + 4 * i, bgr(from[2], from[1], from[0]));
}

void rgba16Pixels(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, from += 8, to += 4) {
        // Alpha and colours are brought to 8 bits first and multiplied afterwards, so rounding
        // happens twice. Doing it in one step could give different values.
        const unsigned a = to8(load16(from + 6));
        store32(to,
            bgr(overBlackQt(to8(load16(from + 4)), a), overBlackQt(to8(load16(from + 2)), a),
                overBlackQt(to8(load16(from)), a)));
    }
}

void greyPixels(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i)
        store32(to + 4 * i, kOpaque | std::uint32_t(from[i]) * 0x010101u);
}

void grey16Pixels(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i)
        store32(to + 4 * i, kOpaque | std::uint32_t(to8(load16(from + 2 * i))) * 0x010101u);
}

void cmykPixels(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
        const unsigned black = from[3];
        // Stored inverted, 255 means no ink, so each colour is simply its sample scaled by the
        // black one: C = 255 with K = 128 gives red (255 * 128 + 127) / 255 = 128.
        store32(to, bgr(overBlack(from[2], black), overBlack(from[1], black), overBlack(from[0], black)));
    }
}

} // namespace

std::size_t bytesPerPixel(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::rgb:
        return 3;
    case PixelLayout::rgba16StraightQt:
        return 8;
    case PixelLayout::grey:
    case PixelLayout::index8:
        return 1;
    case PixelLayout::grey16:
        return 2;
    // Every layout not named above has four samples of one byte. A new layout of another width
    // needs a case of its own.
    default:
        return 4;
    }
}

unsigned blockBits(PixelLayout layout)
{
    return layout == PixelLayout::index8 ? 8 : 32;
}

void convertPixels(PixelLayout layout, const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    switch (layout) {
    case PixelLayout::bgrx:
    case PixelLayout::bgraPremultiplied:
        // A premultiplied colour is already its own result over black, so only the fourth byte has
        // to change.
        return opaqueWords(from, count, to);
    case PixelLayout::bgraStraightQt:
        return straightRgba(from, count, to, true, overBlackQt);
    case PixelLayout::rgb:
        return rgbPixels(from, count, to);
    case PixelLayout::rgbaPremultiplied:
        return swappedWords(from, count, to);
    case PixelLayout::rgbaStraight:
        return straightRgba(from, count, to, false, overBlack);
    case PixelLayout::rgbaStraightQt:
        return straightRgba(from, count, to, false, overBlackQt);
    case PixelLayout::rgba16StraightQt:
        return rgba16Pixels(from, count, to);
    case PixelLayout::grey:
        return greyPixels(from, count, to);
    case PixelLayout::grey16:
        return grey16Pixels(from, count, to);
    case PixelLayout::cmykInverted:
        return cmykPixels(from, count, to);
    case PixelLayout::index8:
        // memmove allows the two rows to overlap; in place there is nothing to do.
        if (from != to)
            std::memmove(to, from, count);
        return;
    }
}

} // namespace imglib
