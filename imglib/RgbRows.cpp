#include "imglib/RgbRows.h"

#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kOpaque = 0xFF;
constexpr std::uint32_t kOpaqueWord = 0xFF000000u;

// A colour sample times its alpha, rounded: what it shows on black.
std::uint8_t overBlack(std::uint8_t sample, std::uint8_t alpha)
{
    return std::uint8_t((unsigned(sample) * alpha + 127) / 255);
}

} // namespace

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
            to[0] = overBlack(from[2], a), to[1] = overBlack(from[1], a), to[2] = overBlack(from[0], a);
            to[3] = kOpaque;
        }
        break;
    case Alpha::premultiplied:
        for (std::size_t i = 0; i < count; ++i, from += 4, to += 4)
            to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = kOpaque;
        break;
    }
}

} // namespace imglib
