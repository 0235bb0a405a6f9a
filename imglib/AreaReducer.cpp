#include "imglib/AreaReducer.h"

#include <algorithm>
#include <bit>

namespace imglib {

// x / d for x below 2^kDividendBits as a multiplication and a shift: with
// 2^l >= d and m = ceil(2^(kDividendBits + l) / d) the product's high part
// is the exact quotient.
AreaReducer::Divider::Divider(std::uint64_t divisor)
    : half(divisor / 2)
{
    const unsigned bits = unsigned(std::bit_width(divisor - 1));
    shift_ = kDividendBits + bits;
    const unsigned __int128 power = static_cast<unsigned __int128>(1) << shift_;
    multiplier_ = static_cast<unsigned __int128>((power + divisor - 1) / divisor);
}

std::uint64_t AreaReducer::Divider::quotient(std::uint64_t dividend) const
{
    return std::uint64_t(static_cast<unsigned __int128>(dividend) * multiplier_ >> shift_);
}

namespace {
constexpr std::size_t kChannels = 3;
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::uint8_t kOpaque = 0xFF;
} // namespace

// Lengths along each axis are counted in units that make both grids whole:
// a source column is destinationWidth units wide, a destination column
// sourceWidth, and the same for rows. A column's sum down a destination row
// is at most 255 x sourceHeight (it fits 32 bits); a destination pixel's
// total at most 255 x sourceWidth x sourceHeight (64 bits).
AreaReducer::AreaReducer(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
    std::uint32_t destinationWidth, std::uint32_t destinationHeight)
    : sourceWidth_(std::max<std::uint32_t>(sourceWidth, 1))
    , sourceHeight_(std::max<std::uint32_t>(sourceHeight, 1))
    , destinationWidth_(std::clamp<std::uint32_t>(destinationWidth, 1, sourceWidth_))
    , destinationHeight_(std::clamp<std::uint32_t>(destinationHeight, 1, sourceHeight_))
    , spans_(destinationWidth_)
    , current_(kBytesPerPixel * sourceWidth_)
    , next_(kBytesPerPixel * sourceWidth_)
    , mean_(std::uint64_t(sourceWidth_) * sourceHeight_)
{
    const std::uint64_t unit = destinationWidth_;
    for (std::uint32_t i = 0; i < destinationWidth_; ++i) {
        const std::uint64_t start = std::uint64_t(i) * sourceWidth_, end = start + sourceWidth_;
        Span& span = spans_[i];
        span.first = std::uint32_t(start / unit);
        span.last = std::uint32_t((end - 1) / unit);
        if (span.first == span.last) {
            span.firstWeight = std::uint32_t(end - start);
            continue;
        }
        span.firstWeight = std::uint32_t((span.first + 1) * unit - start);
        span.lastWeight = std::uint32_t(end - span.last * unit);
    }
}

void AreaReducer::addWeighted(
    const std::uint8_t* row, std::uint32_t weight, std::vector<std::uint32_t>& into) const
{
    // Every byte, X included, so the loop is one plain run the compiler
    // vectorises (a weight is at most the destination's height, 16 bits,
    // which lets it multiply 16-bit lanes); X's sums are never read.
    const auto shortWeight = std::uint16_t(weight);
    std::uint32_t* __restrict sum = into.data();
    const std::uint8_t* __restrict sample = row;
    const std::size_t samples = into.size();
    for (std::size_t k = 0; k < samples; ++k)
        sum[k] += std::uint32_t(shortWeight) * std::uint16_t(sample[k]);
}

void AreaReducer::finishRow(std::uint8_t* out)
{
    const std::uint32_t* sums = current_.data();
    for (std::uint32_t i = 0; i < destinationWidth_; ++i) {
        const Span& span = spans_[i];
        std::uint64_t weighted[kChannels] = {};
        for (std::uint32_t x = span.first + 1; x < span.last; ++x)
            for (std::size_t c = 0; c < kChannels; ++c)
                weighted[c] += sums[kBytesPerPixel * x + c];
        const std::uint32_t* first = sums + kBytesPerPixel * span.first;
        const std::uint32_t* last = sums + kBytesPerPixel * span.last;
        for (std::size_t c = 0; c < kChannels; ++c) {
            weighted[c] = weighted[c] * destinationWidth_ + std::uint64_t(span.firstWeight) * first[c]
                + std::uint64_t(span.lastWeight) * last[c];
            out[kBytesPerPixel * i + c] = std::uint8_t(mean_.quotient(weighted[c] + mean_.half));
        }
        out[kBytesPerPixel * i + kChannels] = kOpaque;
    }
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
    ++nextRow_;
}

bool AreaReducer::addRow(const std::uint8_t* row, std::uint8_t* out)
{
    if (sourceRow_ >= sourceHeight_)
        return false;
    const std::uint64_t unit = destinationHeight_;
    const std::uint64_t start = std::uint64_t(sourceRow_++) * unit, end = start + unit;
    const std::uint64_t boundary = std::uint64_t(nextRow_ + 1) * sourceHeight_;
    if (end < boundary) {
        addWeighted(row, std::uint32_t(unit), current_);
        return false;
    }
    addWeighted(row, std::uint32_t(boundary - start), current_);
    if (end > boundary)
        addWeighted(row, std::uint32_t(end - boundary), next_);
    finishRow(out);
    return true;
}

} // namespace imglib
