/*
 * Does the arithmetic for showing a picture in a smaller space. fitInBox gives the size on screen,
 * and stretchSamples lists, for one axis at a time, the source pixel that each target pixel takes.
 */
#include "imglib/FitBox.h"

#include <algorithm>
#include <cmath>

namespace imglib {

namespace {

constexpr double kFixedOne = 65536.0;

std::int64_t scaledSide(std::int64_t available, std::int64_t tooLong, std::int64_t other)
{
    // Dividing first matters: multiplying first would make the 596 x 596 picture in 640 x 480 come
    // out 480 wide, not 479.
    const double quotient = double(available) / double(tooLong);
    return static_cast<std::int64_t>(quotient * double(other));
}

} // namespace

PixelSize fitInBox(PixelSize picture, PixelSize box)
{
    const std::int64_t width = std::max<std::int64_t>(picture.width, 1);
    const std::int64_t height = std::max<std::int64_t>(picture.height, 1);
    PixelSize size { width, height };
    if (box.height < height) {
        size.height = box.height;
        size.width = scaledSide(box.height, height, width);
    }
    // Tests the width already reduced above. A 1000 x 500 picture in 250 x 250 becomes 500 x 250
    // first, then 250 x 125.
    if (size.width > box.width) {
        size.width = box.width;
        size.height = scaledSide(box.width, width, height);
    }
    return size;
}

std::vector<std::uint32_t> stretchSamples(std::int64_t source, std::int64_t target, bool fromFarEnd)
{
    // The step is source / target in 16.16, truncated; the first sample
    // falls half a target pixel in, rounded away from the start.
    const double scale = double(source) / double(target);
    const auto step = std::uint32_t(kFixedOne * scale);
    std::uint32_t position = 0;
    if (fromFarEnd) {
        const auto first = std::int64_t(std::floor(0.5 * -scale * kFixedOne)) + 1;
        position = std::uint32_t(std::int64_t(source) * 65536 + first);
    } else {
        // For 4 pixels onto 2 the step is 131072 and the start 65535, so the positions 65535 and
        // 196607 give indices 0 and 2.
        position = std::uint32_t(std::int64_t(std::ceil(0.5 * scale * kFixedOne)) - 1);
    }
    std::vector<std::uint32_t> samples(static_cast<std::size_t>(target));
    const auto last = std::uint32_t(source - 1);
    for (auto& sample : samples) {
        const std::uint32_t index = std::min(position >> 16, last);
        sample = fromFarEnd ? last - index : index;
        // From the far end the last subtraction can wrap below zero, but that position is not
        // read.
        position = fromFarEnd ? position - step : position + step;
    }
    return samples;
}

} // namespace imglib
