/*
 * Turns decoded R, G, B or R, G, B, A pixels into the block's B, G, R, 0xFF pixels, laying
 * straight alpha over black. There are two ways in: settleRgbaRows converts a whole picture where
 * it lies and reverses its row order, while putRgbPixels converts a run of pixels into another
 * buffer and leaves the order to its caller. Premultiplied colours are taken as they are, since
 * they already show their value on black.
 */
#include "imglib/RgbRows.h"

#include <algorithm>
#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kOpaque = 0xFF;
constexpr std::uint32_t kOpaqueWord = 0xFF000000u;

// A colour sample times its alpha, rounded: what it shows on black.
std::uint8_t overBlack(std::uint8_t sample, std::uint8_t alpha)
{
    // Adding 127 rounds to nearest: sample 200 at alpha 128 gives 25727 / 255 = 100. The largest
    // case, 65152 / 255, is still 255, so the cast loses nothing.
    return std::uint8_t((unsigned(sample) * alpha + 127) / 255);
}

// One R, G, B, A pixel read as a little-endian word, as the block keeps it.
std::uint32_t blockPixel(std::uint32_t rgba, Alpha alpha)
{
    if (alpha == Alpha::straight) {
        const auto a = std::uint8_t(rgba >> 24);
        return kOpaqueWord | std::uint32_t(overBlack(std::uint8_t(rgba), a)) << 16
            | std::uint32_t(overBlack(std::uint8_t(rgba >> 8), a)) << 8
            | overBlack(std::uint8_t(rgba >> 16), a);
    }
    // Swaps R and B and overwrites alpha: 0x80332211 becomes 0xFF112233.
    return kOpaqueWord | (rgba & 0x0000FF00u) | (rgba & 0xFFu) << 16 | (rgba >> 16 & 0xFFu);
}

void settleRow(std::uint8_t* row, std::size_t width, Alpha alpha)
{
    for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, sizeof pixel);
        pixel = blockPixel(pixel, alpha);
        std::memcpy(row + 4 * x, &pixel, sizeof pixel);
    }
}

} // namespace

void settleRgbaRows(
    std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t height, Alpha alpha)
{
    // With no rows, height - 1 would wrap round and put `high` far outside the buffer.
    if (height == 0)
        return;
    std::uint8_t* low = rows;
    std::uint8_t* high = rows + stride * (height - 1);
    for (; low < high; low += stride, high -= stride) {
        settleRow(low, width, alpha);
        settleRow(high, width, alpha);
        // Only the pixels change places; any padding up to the stride stays put.
        std::swap_ranges(low, low + 4 * width, high);
    }
    // An odd height leaves the middle row unpaired: of 5 rows, 0 and 4, then 1 and 3 are swapped,
    // and row 2 is converted here.
    if (low == high)
        settleRow(low, width, alpha);
}

void putRgbPixels(const std::uint8_t* from, std::size_t count, Alpha alpha, std::uint8_t* to)
{
    switch (alpha) {
    case Alpha::none:
        // Whole 32-bit stores: the compiler keeps this loop vectorised.
        for (std::size_t i = 0; i < count; ++i, from += 3) {
            const std::uint32_t pixel
                = kOpaqueWord | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
            std::memcpy(to + 4 * i, &pixel, sizeof pixel);
        }
        break;
    case Alpha::straight:
        for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
            const std::uint8_t a = from[3];
            // `to` must not be the same buffer as `from`: to[0] is written before from[0] is read.
            to[0] = overBlack(from[2], a), to[1] = overBlack(from[1], a), to[2] = overBlack(from[0], a);
            to[3] = kOpaque;
        }
        break;
    case Alpha::opaque:
    case Alpha::premultiplied:
        // R and B change places within each 32-bit word.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, from + 4 * i, sizeof pixel);
            pixel = kOpaqueWord | (pixel & 0x0000FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
            std::memcpy(to + 4 * i, &pixel, sizeof pixel);
        }
        break;
    }
}

} // namespace imglib
