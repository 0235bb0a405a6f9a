/*
 * Passes a picture's rows to an area reducer in strictly ascending stored order, then copies the
 * small result, turned upright, into the caller's DIB. A caller asks for a row's destination,
 * fills it and reports it placed; interlaced pixels come in through a separate path. The index of
 * the next row due decides whether a row is reduced at once from one shared line buffer or kept in
 * a buffer of its own. Finishing flushes what is still held, converts colours and writes the
 * block, so it must come last and only once: a second call would convert the colours again.
 */
#include "imglib/AveragedPlacement.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "imglib/AreaReducer.h"
#include "imglib/ImgLib.h"

namespace imglib {

namespace {

constexpr std::size_t kPixelBytes = 4;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

std::atomic<bool> smoothOn { false };

bool turnsByAQuarter(Orientation orientation)
{
    // Relies on the four orientations that swap width and height being declared after the other
    // four.
    return orientation >= Orientation::transposed;
}

void fillBlack(std::uint8_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(pixels + kPixelBytes * i, &kOpaqueBlack, kPixelBytes);
}

// Where upright pixel (x, y) of the block is in the reduced stored picture,
// storedWidth x storedHeight, as the EXIF orientation turns it upright.
std::pair<std::int64_t, std::int64_t> storedPixel(Orientation orientation, std::int64_t x, std::int64_t y,
    std::int64_t storedWidth, std::int64_t storedHeight)
{
    // Maps from destination to source, so every block pixel gets a value. With turnedRight and a 4
    // x 3 stored picture, upright (0, 0) reads stored (3, 0) and upright (2, 3) reads (0, 2).
    switch (orientation) {
    case Orientation::upright:
        return { x, y };
    case Orientation::mirrored:
        return { storedWidth - 1 - x, y };
    case Orientation::upsideDown:
        return { storedWidth - 1 - x, storedHeight - 1 - y };
    case Orientation::flipped:
        return { x, storedHeight - 1 - y };
    case Orientation::transposed:
        return { y, x };
    case Orientation::turnedLeft:
        return { y, storedHeight - 1 - x };
    case Orientation::transversed:
        return { storedWidth - 1 - y, storedHeight - 1 - x };
    case Orientation::turnedRight:
        return { storedWidth - 1 - y, x };
    }
    return { x, y };
}

} // namespace

void setSmoothReduction(bool on)
{
    // Relaxed order is enough because the flag publishes no other data.
    smoothOn.store(on, std::memory_order_relaxed);
}

bool smoothReduction()
{
    return smoothOn.load(std::memory_order_relaxed);
}

// The reducer and the reduced picture it writes, in stored orientation.
class AveragedPlacement::Reduction {
public:
    Reduction(PixelSize stored, PixelSize reduced)
        : reducer(std::uint32_t(stored.width), std::uint32_t(stored.height), std::uint32_t(reduced.width),
            std::uint32_t(reduced.height))
        , size(reduced)
        , pixels(std::size_t(reduced.width) * std::size_t(reduced.height) * kPixelBytes)
    { }

    void add(const std::uint8_t* row)
    {
        // After the last reduced row nextRow() equals the height; the limit keeps the pointer
        // inside the buffer.
        const std::size_t at = std::min<std::size_t>(reducer.nextRow(), std::size_t(size.height - 1));
        reducer.addRow(row, pixels.data() + at * std::size_t(size.width) * kPixelBytes);
    }

    AreaReducer reducer;
    PixelSize size;
    std::vector<std::uint8_t> pixels;
};

AveragedPlacement::AveragedPlacement(PackedDib* dib, PixelSize stored, Orientation orientation)
    : dib_(dib)
    , stored_(stored)
    , orientation_(orientation)
    , line_(std::size_t(stored.width) * kPixelBytes)
    , waiting_(std::size_t(stored.height))
    , ready_(std::size_t(stored.height), false)
    , sparse_(std::size_t(stored.height), false)
{
    const PixelSize block { dib->header.biWidth, dib->header.biHeight };
    // The reducer sees rows before turning, so a 810 x 1080 block from a quarter-turned picture
    // needs a 1080 x 810 reduction.
    const PixelSize reduced = turnsByAQuarter(orientation) ? PixelSize { block.height, block.width } : block;
    reduction_ = std::make_unique<Reduction>(stored, reduced);
}

AveragedPlacement::~AveragedPlacement() = default;

std::vector<std::uint8_t>& AveragedPlacement::waitingRow(std::int64_t y)
{
    std::vector<std::uint8_t>& row = waiting_[std::size_t(y)];
    // An empty vector means no buffer yet. Black goes in only on creation, so later passes keep
    // earlier pixels.
    if (row.empty()) {
        row.resize(line_.size());
        fillBlack(row.data(), std::size_t(stored_.width));
    }
    return row;
}

std::uint8_t* AveragedPlacement::rowDestination(std::int64_t y)
{
    // rowPlaced() repeats this test to find where the row went, so next_ and this row's buffer
    // must not change between the two calls. The index is unchecked: y must satisfy wantsRow().
    if (y == next_ && waiting_[std::size_t(y)].empty())
        return line_.data();
    return waitingRow(y).data();
}

void AveragedPlacement::rowPlaced(std::int64_t y)
{
    if (y == next_ && waiting_[std::size_t(y)].empty()) {
        reduction_->add(line_.data());
        ++next_;
    } else {
        ready_[std::size_t(y)] = true;
    }
    feedWaiting();
}

void AveragedPlacement::feedWaiting()
{
    // Stops at the first gap. If rows 2 and 1 come before row 0, both wait; placing row 0 then
    // releases 1 and 2 in order.
    while (next_ < stored_.height && ready_[std::size_t(next_)] && !sparse_[std::size_t(next_)]) {
        std::vector<std::uint8_t>& row = waiting_[std::size_t(next_)];
        reduction_->add(row.data());
        // Swapping with a temporary frees the memory, which clear() would not.
        std::vector<std::uint8_t>().swap(row);
        ++next_;
    }
}

void AveragedPlacement::placeSparse(
    std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count, const std::uint8_t* pixels)
{
    if (!wantsRow(y) || step == 0)
        return;
    std::uint8_t* row = waitingRow(y).data();
    // Later passes may add pixels, so this row and those after it are held until finish().
    sparse_[std::size_t(y)] = true;
    // 64-bit x cannot wrap when step is added. With first 4, step 8 and width 20, it writes
    // columns 4 and 12.
    for (std::uint64_t i = 0, x = first; i < count && x < std::uint64_t(stored_.width); ++i, x += step)
        std::memcpy(row + x * kPixelBytes, pixels + i * kPixelBytes, kPixelBytes);
}

void AveragedPlacement::finish()
{
    for (; next_ < stored_.height; ++next_) {
        std::vector<std::uint8_t>& row = waiting_[std::size_t(next_)];
        // line_ may still hold an earlier row's pixels.
        if (row.empty())
            fillBlack(line_.data(), std::size_t(stored_.width));
        reduction_->add(row.empty() ? line_.data() : row.data());
        std::vector<std::uint8_t>().swap(row);
    }
    if (colour_ != nullptr)
        colour_->transform(PixelLayout::bgrx, reduction_->pixels.data(),
            std::size_t(reduction_->size.width) * std::size_t(reduction_->size.height));
    writeBlock();
}

void AveragedPlacement::writeBlock()
{
    const std::int64_t width = dib_->header.biWidth, height = dib_->header.biHeight;
    const PixelSize reduced = reduction_->size;
    const std::size_t stride = dibRowStride(dib_);
    for (std::int64_t y = 0; y < height; ++y) {
        // DIB rows are stored bottom-up, so upright row 0 goes last in memory.
        std::uint8_t* row = dibPixels(dib_) + stride * std::size_t(height - 1 - y);
        for (std::int64_t x = 0; x < width; ++x) {
            const auto [sx, sy] = storedPixel(orientation_, x, y, reduced.width, reduced.height);
            std::memcpy(row + std::size_t(x) * kPixelBytes,
                reduction_->pixels.data()
                    + (std::size_t(sy) * std::size_t(reduced.width) + std::size_t(sx)) * kPixelBytes,
                kPixelBytes);
        }
    }
}

} // namespace imglib
