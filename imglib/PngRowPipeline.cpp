#include "imglib/PngRowPipeline.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "imglib/ImgLib.h"
#include "imglib/PngUnfilter.h"

namespace imglib {

namespace {

// A batch is handed over as a whole: large enough that the threads meet
// rarely, small enough to stay in the cache between them.
constexpr std::size_t kBatchBytes = std::size_t(256) << 10;
constexpr std::size_t kRingSlots = 4;

void hand(RowSink& sink, std::int64_t y, std::uint8_t* pixels)
{
    if (sink.wantsRow(y))
        sink.putRow(y, pixels);
}

} // namespace

PngRowPipeline::PngRowPipeline(
    PngDataStream& data, std::uint32_t width, std::uint32_t height, unsigned pixelBytes)
    : data_(data)
    , height_(height)
    , pixelBytes_(pixelBytes)
    , rowBytes_(std::size_t(width) * pixelBytes)
    , rowsPerBatch_(std::uint32_t(std::max<std::size_t>(1, kBatchBytes / (rowBytes_ + 1))))
    , batches_((std::size_t(height) + rowsPerBatch_ - 1) / rowsPerBatch_)
    , slots_(kRingSlots, Slot::free)
    , above_(rowBytes_, 0)
{
    for (std::size_t i = 0; i < kRingSlots; ++i)
        ring_.emplace_back(new std::uint8_t[std::size_t(rowsPerBatch_) * (rowBytes_ + 1)]);
}

PngRowPipeline::~PngRowPipeline()
{
    stop();
}

bool PngRowPipeline::start()
{
    try {
        inflater_ = std::thread(&PngRowPipeline::inflateAll, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PngRowPipeline::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (inflater_.joinable())
        inflater_.join();
}

std::uint32_t PngRowPipeline::rowsIn(std::size_t batch) const
{
    return std::min(rowsPerBatch_, std::uint32_t(height_ - batch * rowsPerBatch_));
}

void PngRowPipeline::inflateAll()
{
    for (std::size_t batch = 0; batch < batches_; ++batch) {
        const std::size_t slot = batch % kRingSlots;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || slots_[slot] == Slot::free; });
            if (stopping_)
                return;
        }
        const bool inflated = data_.inflate(ring_[slot].get(), std::size_t(rowsIn(batch)) * (rowBytes_ + 1));
        {
            const std::lock_guard lock(mutex_);
            slots_[slot] = inflated ? Slot::filled : Slot::failed;
        }
        changed_.notify_all();
        if (!inflated)
            return;
    }
}

int PngRowPipeline::run(RowSink& sink)
{
    int result = kImgLibNoError;
    for (std::size_t batch = 0; batch < batches_ && result == kImgLibNoError; ++batch) {
        const std::size_t slot = batch % kRingSlots;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slots_[slot] != Slot::free; });
            if (slots_[slot] == Slot::failed)
                result = kImgLibUnsupported;
        }
        if (result == kImgLibNoError && !handBatch(slot, std::uint32_t(batch * rowsPerBatch_), sink))
            result = kImgLibUnsupported;
        {
            const std::lock_guard lock(mutex_);
            slots_[slot] = Slot::free;
        }
        changed_.notify_all();
    }
    stop();
    return result;
}

// Each row is handed once the row below no longer needs it as it was
// unfiltered: the sink may change the pixels it is handed.
bool PngRowPipeline::handBatch(std::size_t slot, std::uint32_t firstRow, RowSink& sink)
{
    const std::size_t stride = rowBytes_ + 1;
    std::uint8_t* rows = ring_[slot].get();
    const std::uint32_t count = rowsIn(firstRow / rowsPerBatch_);
    std::uint8_t* above = above_.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* row = rows + std::size_t(i) * stride;
        if (!unfilterPngRow(row[0], row + 1, above, rowBytes_, pixelBytes_))
            return false;
        if (i > 0)
            hand(sink, firstRow + i - 1, above);
        above = row + 1;
    }
    std::memcpy(above_.data(), above, rowBytes_);
    hand(sink, firstRow + count - 1, above);
    return true;
}

} // namespace imglib
