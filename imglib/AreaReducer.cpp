#include "imglib/AreaReducer.h"

#include <algorithm>

namespace imglib {

namespace {
constexpr std::size_t kChannels = 3;
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::uint8_t kOpaque = 0xFF;
} // namespace

// Lengths along each axis are counted in units that make both grids whole:
// a source column is destinationWidth units wide, a destination column
// sourceWidth, and the same for rows.
AreaReducer::AreaReducer(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
    std::uint32_t destinationWidth, std::uint32_t destinationHeight)
    : sourceWidth_(sourceWidth)
    , sourceHeight_(sourceHeight)
    , destinationWidth_(
          std::clamp<std::uint32_t>(destinationWidth, 1, std::max<std::uint32_t>(sourceWidth, 1)))
    , destinationHeight_(
          std::clamp<std::uint32_t>(destinationHeight, 1, std::max<std::uint32_t>(sourceHeight, 1)))
    , spans_(destinationWidth_)
    , rowSums_(kChannels * destinationWidth_)
    , sums_(kChannels * destinationWidth_)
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

void AreaReducer::sumRow(const std::uint8_t* row)
{
    for (std::uint32_t i = 0; i < destinationWidth_; ++i) {
        const Span& span = spans_[i];
        std::uint32_t* sum = &rowSums_[kChannels * i];
        const std::uint8_t* first = row + kBytesPerPixel * span.first;
        for (std::size_t c = 0; c < kChannels; ++c)
            sum[c] = span.firstWeight * first[c];
        if (span.first == span.last)
            continue;
        std::uint32_t middle[kChannels] = {};
        for (const std::uint8_t* pixel = first + kBytesPerPixel; pixel < row + kBytesPerPixel * span.last;
             pixel += kBytesPerPixel)
            for (std::size_t c = 0; c < kChannels; ++c)
                middle[c] += pixel[c];
        const std::uint8_t* last = row + kBytesPerPixel * span.last;
        for (std::size_t c = 0; c < kChannels; ++c)
            sum[c] += middle[c] * destinationWidth_ + span.lastWeight * last[c];
    }
}

void AreaReducer::accumulate(std::uint64_t weight)
{
    for (std::size_t k = 0; k < sums_.size(); ++k)
        sums_[k] += weight * rowSums_[k];
}

void AreaReducer::finishRow(std::uint8_t* out)
{
    // Every destination pixel weighs sourceWidth x sourceHeight units in all.
    const std::uint64_t total = std::uint64_t(sourceWidth_) * sourceHeight_;
    const double inverse = 1.0 / double(total);
    for (std::uint32_t i = 0; i < destinationWidth_; ++i) {
        for (std::size_t c = 0; c < kChannels; ++c) {
            const std::uint64_t rounded = sums_[kChannels * i + c] + total / 2;
            // The quotient by a multiplication, made exact by one step.
            std::uint64_t mean = std::uint64_t(double(rounded) * inverse);
            if (mean * total > rounded)
                --mean;
            else if ((mean + 1) * total <= rounded)
                ++mean;
            out[kBytesPerPixel * i + c] = std::uint8_t(mean);
        }
        out[kBytesPerPixel * i + kChannels] = kOpaque;
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    ++nextRow_;
}

bool AreaReducer::addRow(const std::uint8_t* row, std::uint8_t* out)
{
    if (sourceRow_ >= sourceHeight_)
        return false;
    sumRow(row);
    const std::uint64_t unit = destinationHeight_;
    const std::uint64_t start = std::uint64_t(sourceRow_++) * unit, end = start + unit;
    const std::uint64_t boundary = std::uint64_t(nextRow_ + 1) * sourceHeight_;
    if (end < boundary) {
        accumulate(unit);
        return false;
    }
    accumulate(boundary - start);
    finishRow(out);
    if (end > boundary)
        accumulate(end - boundary);
    return true;
}

} // namespace imglib
