#include "imglib/RowPlacement.h"

#include <algorithm>
#include <cstring>

#include "imglib/ImgLib.h"

namespace imglib {

namespace {

// Stored rows kept before a quarter-turned band is written: 16 pixels of 4
// bytes are one cache line of each block row.
constexpr std::size_t kBandRows = 16;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

bool turnsByAQuarter(Orientation orientation)
{
    return orientation >= Orientation::transposed;
}

// For each upright index, the block index that samples it, or -1.
std::vector<std::int32_t> inverse(const std::vector<std::uint32_t>& samples, std::int64_t uprightSide)
{
    std::vector<std::int32_t> target(std::size_t(uprightSide), -1);
    for (std::size_t i = 0; i < samples.size(); ++i)
        target[samples[i]] = std::int32_t(i);
    return target;
}

// Nearest-neighbour sampling of the upright picture, one stored row at a
// time. An upright or mirrored picture's stored row is (at most) one block
// row; a quarter-turned picture's is one block column, kept in a band of
// kBandRows until the band is written across the block's rows.
class SampledPlacement : public RowPlacement {
public:
    SampledPlacement(PackedDib* dib, PixelSize stored, Orientation orientation, std::size_t pixelBytes);

    bool wantsRow(std::int64_t y) const override { return lineOf(y) >= 0; }
    const std::vector<std::uint32_t>& columns() const override { return columns_; }
    std::uint8_t* rowDestination(std::int64_t y) override;
    void rowPlaced(std::int64_t y) override;
    void placeSparse(std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count,
        const std::uint8_t* pixels) override;
    void finish() override;
    // A quarter-turned picture's rows fill a band across the block's rows
    // in the order they come.
    bool takesRowsInAnyOrder() const override { return !turned_; }

private:
    // The block row (upright pictures) or column (turned ones) that stored
    // row y lands on, or -1.
    std::int32_t lineOf(std::int64_t y) const;
    std::uint8_t* blockRow(std::int64_t fromTop) const;
    void writeBand();
    void fillUnwritten();

    PackedDib* dib_;
    PixelSize stored_;
    PixelSize block_;
    std::size_t pixelBytes_;
    bool turned_;
    bool reverseLines_; // stored row y is upright line (stored height - 1 - y)
    std::vector<std::int32_t> lineTarget_; // upright line -> block line
    std::vector<std::uint32_t> columns_;
    // Per block line; a byte each, not vector<bool>'s bits, so that rows
    // placed from several threads at once never share a word.
    std::vector<std::uint8_t> written_;
    std::vector<std::uint8_t> band_;
    std::vector<std::int32_t> bandLines_;
};

SampledPlacement::SampledPlacement(
    PackedDib* dib, PixelSize stored, Orientation orientation, std::size_t pixelBytes)
    : dib_(dib)
    , stored_(stored)
    , block_ { dib->header.biWidth, dib->header.biHeight }
    , pixelBytes_(pixelBytes)
    , turned_(turnsByAQuarter(orientation))
{
    const PixelSize upright = uprightSize(stored, orientation);
    const auto across = stretchSamples(upright.width, block_.width, false);
    const auto down = stretchSamples(upright.height, block_.height, true);
    // Along a stored row: upright columns (upright pictures) or rows
    // (turned ones); mirrored where the orientation says.
    const bool reverseAlong = turned_
        ? orientation == Orientation::transversed || orientation == Orientation::turnedRight
        : orientation == Orientation::mirrored || orientation == Orientation::upsideDown;
    reverseLines_ = turned_
        ? orientation == Orientation::turnedLeft || orientation == Orientation::transversed
        : orientation == Orientation::upsideDown || orientation == Orientation::flipped;
    const auto& along = turned_ ? down : across;
    lineTarget_ = inverse(turned_ ? across : down, turned_ ? upright.width : upright.height);
    const std::uint32_t last = std::uint32_t(stored.width - 1);
    bool identity = std::int64_t(along.size()) == stored.width && !reverseAlong;
    columns_.reserve(along.size());
    for (const std::uint32_t sample : along)
        columns_.push_back(reverseAlong ? last - sample : sample);
    for (std::size_t i = 0; identity && i < columns_.size(); ++i)
        identity = columns_[i] == i;
    if (identity)
        columns_.clear();
    written_.assign(std::size_t(turned_ ? block_.width : block_.height), 0);
    if (turned_)
        band_.resize(kBandRows * std::size_t(block_.height) * pixelBytes_);
}

std::int32_t SampledPlacement::lineOf(std::int64_t y) const
{
    if (y < 0 || y >= stored_.height)
        return -1;
    return lineTarget_[std::size_t(reverseLines_ ? stored_.height - 1 - y : y)];
}

std::uint8_t* SampledPlacement::blockRow(std::int64_t fromTop) const
{
    return dibPixels(dib_) + dibRowStride(dib_) * std::size_t(block_.height - 1 - fromTop);
}

std::uint8_t* SampledPlacement::rowDestination(std::int64_t y)
{
    if (!turned_)
        return blockRow(lineOf(y));
    return band_.data() + bandLines_.size() * std::size_t(block_.height) * pixelBytes_;
}

void SampledPlacement::rowPlaced(std::int64_t y)
{
    const std::int32_t line = lineOf(y);
    if (!turned_) {
        written_[std::size_t(line)] = 1;
        return;
    }
    bandLines_.push_back(line);
    if (bandLines_.size() == kBandRows)
        writeBand();
}

void SampledPlacement::writeBand()
{
    const std::size_t lineBytes = std::size_t(block_.height) * pixelBytes_;
    for (std::int64_t row = 0; row < block_.height; ++row) {
        std::uint8_t* to = blockRow(row);
        const std::uint8_t* from = band_.data() + std::size_t(row) * pixelBytes_;
        for (std::size_t i = 0; i < bandLines_.size(); ++i, from += lineBytes)
            std::memcpy(to + std::size_t(bandLines_[i]) * pixelBytes_, from, pixelBytes_);
    }
    for (const std::int32_t line : bandLines_)
        written_[std::size_t(line)] = 1;
    bandLines_.clear();
}

void SampledPlacement::placeSparse(
    std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count, const std::uint8_t* pixels)
{
    const std::int32_t line = lineOf(y);
    if (turned_ || line < 0 || step == 0)
        return;
    std::uint8_t* row = blockRow(line);
    const auto width = std::size_t(block_.width);
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t column = columns_.empty() ? std::uint32_t(x) : columns_[x];
        if (column < first || (column - first) % step != 0 || (column - first) / step >= count)
            continue;
        std::memcpy(
            row + x * pixelBytes_, pixels + std::size_t((column - first) / step) * pixelBytes_, pixelBytes_);
    }
    written_[std::size_t(line)] = 1;
}

void SampledPlacement::fillUnwritten()
{
    const auto black = [this](std::uint8_t* at) {
        if (pixelBytes_ == 4)
            std::memcpy(at, &kOpaqueBlack, sizeof kOpaqueBlack);
        else
            std::memset(at, 0, pixelBytes_);
    };
    for (std::size_t line = 0; line < written_.size(); ++line) {
        if (written_[line] != 0)
            continue;
        if (!turned_) {
            std::uint8_t* row = blockRow(std::int64_t(line));
            for (std::int64_t x = 0; x < block_.width; ++x)
                black(row + std::size_t(x) * pixelBytes_);
            continue;
        }
        for (std::int64_t row = 0; row < block_.height; ++row)
            black(blockRow(row) + line * pixelBytes_);
    }
}

void SampledPlacement::finish()
{
    if (!bandLines_.empty())
        writeBand();
    fillUnwritten();
}

} // namespace

PixelSize uprightSize(PixelSize stored, Orientation orientation)
{
    return turnsByAQuarter(orientation) ? PixelSize { stored.height, stored.width } : stored;
}

std::unique_ptr<RowPlacement> makePlacement(
    PackedDib* dib, PixelSize stored, Orientation orientation, std::size_t pixelBytes)
{
    return std::make_unique<SampledPlacement>(dib, stored, orientation, pixelBytes);
}

} // namespace imglib
