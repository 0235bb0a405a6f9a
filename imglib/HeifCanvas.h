#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imglib {

struct CanvasSize {
    std::uint64_t width;
    std::uint64_t height;
};

// The canvas that a HEIF file's primary picture is composed on when it is
// made of other pictures: the output size in the descriptor of a grid
// ('grid') or an overlay ('iovl'). libheif sizes its output by that
// descriptor, not by the size the picture's properties claim, so this is the
// size to check before decoding. Nothing for a primary picture of another
// kind; for a grid or overlay whose descriptor cannot be found or read, a
// canvas of 0 x 0. Reads only within [data, data + size).
std::optional<CanvasSize> heifCanvasSize(const std::uint8_t* data, std::size_t size);

} // namespace imglib
