#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// What the fourth sample of a decoder's pixels holds, if there is one.
enum class Alpha {
    none, // three samples a pixel: R, G, B
    opaque, // R, G, B and a fourth sample that is left out (no alpha, or all opaque)
    straight, // R, G, B, A with colours not multiplied by their alpha
    premultiplied, // R, G, B, A with colours already multiplied by it
};

// Writes `count` pixels of 8-bit samples in R, G, B(, A) order, as `alpha`
// says, to `to` as the block's 32-bit pixels (B, G, R, 0xFF), each laid over
// black. `from` and `to` may not overlap.
void putRgbPixels(const std::uint8_t* from, std::size_t count, Alpha alpha, std::uint8_t* to);

// Turns `height` rows of `width` pixels of 8-bit R, G, B, A samples, written
// top-down from `rows` at `stride` bytes apart, in place into the block's
// 32-bit pixels (B, G, R, 0xFF) in bottom-up order, each laid over black as
// `alpha` says. `alpha` is opaque, straight or premultiplied.
void settleRgbaRows(
    std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t height, Alpha alpha);

} // namespace imglib
