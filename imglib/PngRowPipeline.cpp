/*
 * Decodes a PNG's rows on two threads that share a ring of buffers. The constructor plans the
 * picture as passes and the passes as batches of whole rows; both threads then walk that one list
 * in order, batch n using slot n % kRingSlots. The thread made by start() inflates into free
 * slots, while the caller of run() unfilters filled ones, hands their rows to the sink and frees
 * them. Slot states and the stop flag are guarded by mutex_, and the slots' bytes are used outside
 * it by whichever thread the state names. start() must succeed before run(), which would otherwise
 * wait for ever on the first slot.
 */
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

// Where each Adam7 pass puts its pixels.
constexpr std::uint32_t kPassFirstColumn[] = { 0, 4, 0, 2, 0, 1, 0 };
constexpr std::uint32_t kPassColumnStep[] = { 8, 8, 4, 4, 2, 2, 1 };
constexpr std::uint32_t kPassFirstRow[] = { 0, 0, 4, 0, 2, 0, 1 };
constexpr std::uint32_t kPassRowStep[] = { 8, 8, 8, 4, 4, 2, 2 };

// How many of `size` pixels a pass starting at `first`, every `step`, has.
std::uint32_t passPixels(std::uint32_t size, std::uint32_t first, std::uint32_t step)
{
    // Rounds up, so a part step still counts: 10 columns from 4 in steps of 8 give 13 / 8 = 1. The
    // test keeps the unsigned subtraction from wrapping when the picture ends before `first`.
    return size > first ? (size - first + step - 1) / step : 0;
}

} // namespace

PngRowPipeline::PngRowPipeline(
    PngDataStream& data, std::uint32_t width, std::uint32_t height, unsigned pixelBytes, bool interlaced)
    : data_(data)
    , pixelBytes_(pixelBytes)
    , interlaced_(interlaced)
    , slots_(kRingSlots, Slot::free)
    , above_(std::size_t(width) * pixelBytes, 0)
{
    planPasses(width, height, interlaced);
    planBatches();
}

void PngRowPipeline::planPasses(std::uint32_t width, std::uint32_t height, bool interlaced)
{
    if (!interlaced) {
        passes_.push_back({ width, height, 0, 1, 0, 1 });
        return;
    }
    for (std::size_t i = 0; i < std::size(kPassFirstColumn); ++i) {
        const Pass pass { passPixels(width, kPassFirstColumn[i], kPassColumnStep[i]),
            passPixels(height, kPassFirstRow[i], kPassRowStep[i]), kPassFirstColumn[i], kPassColumnStep[i],
            kPassFirstRow[i], kPassRowStep[i] };
        // An empty pass has no bytes in the stream, not even filter bytes, so planning it would
        // put later passes out of step. A 1x1 picture keeps only the first pass.
        if (pass.width > 0 && pass.height > 0)
            passes_.push_back(pass);
    }
}

// Each pass in batches of whole rows; every batch fits any slot of the ring.
void PngRowPipeline::planBatches()
{
    std::size_t slotBytes = 0;
    for (std::size_t i = 0; i < passes_.size(); ++i) {
        const std::size_t stride = rowBytes(passes_[i]) + 1;
        // At least one row, so that a row longer than a batch still fits and the loop below
        // advances. A 4096-byte row has a stride of 4097, which gives 63 rows a batch; a pass of
        // 200 rows becomes 63, 63, 63 and 11.
        const auto perBatch = std::uint32_t(std::max<std::size_t>(1, kBatchBytes / stride));
        for (std::uint32_t row = 0; row < passes_[i].height; row += perBatch)
            batches_.push_back({ i, row, std::min(perBatch, passes_[i].height - row) });
        slotBytes = std::max(slotBytes, stride * std::min(perBatch, passes_[i].height));
    }
    for (std::size_t i = 0; i < kRingSlots; ++i)
        ring_.emplace_back(new std::uint8_t[slotBytes]);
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
        // Nothing has been taken from data_ yet, so the caller can still decode the picture
        // another way.
        return false;
    }
    return true;
}

void PngRowPipeline::stop()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so that the inflater cannot test the flag, miss the notification and
        // then sleep through it. A batch already being inflated is finished first.
        stopping_ = true;
    }
    changed_.notify_all();
    if (inflater_.joinable())
        inflater_.join();
}

void PngRowPipeline::inflateAll()
{
    for (std::size_t batch = 0; batch < batches_.size(); ++batch) {
        const std::size_t slot = batch % kRingSlots;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || slots_[slot] == Slot::free; });
            if (stopping_)
                return;
        }
        const Batch& planned = batches_[batch];
        const std::size_t bytes = std::size_t(planned.rows) * (rowBytes(passes_[planned.pass]) + 1);
        const bool inflated = data_.inflate(ring_[slot].get(), bytes);
        {
            const std::lock_guard lock(mutex_);
            // A failed slot wakes run() just as a filled one does; without it run() would wait for
            // a batch that never comes.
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
    for (std::size_t batch = 0; batch < batches_.size() && result == kImgLibNoError; ++batch) {
        const std::size_t slot = batch % kRingSlots;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slots_[slot] != Slot::free; });
            // Rows of earlier batches have reached the sink by now, so an error can leave the
            // picture partly written.
            if (slots_[slot] == Slot::failed)
                result = kImgLibUnsupported;
        }
        if (result == kImgLibNoError && !handBatch(slot, batches_[batch], sink))
            result = kImgLibUnsupported;
        {
            const std::lock_guard lock(mutex_);
            slots_[slot] = Slot::free;
        }
        changed_.notify_all();
    }
    // Joins the inflater, so the caller may use the data stream again once run() returns.
    stop();
    return result;
}

void PngRowPipeline::hand(RowSink& sink, const Pass& pass, std::uint32_t row, std::uint8_t* pixels) const
{
    const std::int64_t y = pass.firstRow + std::int64_t(row) * pass.rowStep;
    if (interlaced_)
        sink.putPixels(y, pass.firstColumn, pass.columnStep, pass.width, pixels);
    else if (sink.wantsRow(y))
        sink.putRow(y, pixels);
}

// Each row is handed once the row below no longer needs it as it was
// unfiltered: the sink may change the pixels it is handed.
bool PngRowPipeline::handBatch(std::size_t slot, const Batch& batch, RowSink& sink)
{
    const Pass& pass = passes_[batch.pass];
    const std::size_t bytes = rowBytes(pass);
    // PNG filters take the row above a pass's first row as zeros, and each Adam7 pass is filtered
    // as a picture of its own.
    if (batch.firstRow == 0)
        std::fill_n(above_.begin(), bytes, 0);
    std::uint8_t* rows = ring_[slot].get();
    std::uint8_t* above = above_.data();
    for (std::uint32_t i = 0; i < batch.rows; ++i) {
        std::uint8_t* row = rows + std::size_t(i) * (bytes + 1);
        if (!unfilterPngRow(row[0], row + 1, above, bytes, pixelBytes_))
            return false;
        // At i == 0 `above` is the saved copy of the previous batch's last row, which has been
        // handed already.
        if (i > 0)
            hand(sink, pass, batch.firstRow + i - 1, above);
        above = row + 1;
    }
    // Saved before the sink can change the row, and because the slot is refilled once freed; the
    // next batch's first row is unfiltered against this copy.
    std::memcpy(above_.data(), above, bytes);
    hand(sink, pass, batch.firstRow + batch.rows - 1, above);
    return true;
}

} // namespace imglib
