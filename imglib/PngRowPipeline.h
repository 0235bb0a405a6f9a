#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imglib/PngDataStream.h"
#include "imglib/RowSink.h"

namespace imglib {

// The rows of a PNG of 3 or 4 bytes a pixel (8-bit RGB or RGBA), decoded on
// two threads: a thread of its own inflates the picture data into a small
// ring of batches of filtered rows, while the caller's thread undoes the
// filters and hands each row the sink wants to it, in the file's order (an
// interlaced picture's passes one after another, through putPixels). The
// inflating is the longer of the two, so a picture takes little more than
// its inflating. The ring holds about a megabyte whatever the picture's
// height. The data stream is borrowed, must outlive the pipeline, and is the
// inflating thread's while it runs.
class PngRowPipeline {
public:
    PngRowPipeline(
        PngDataStream& data, std::uint32_t width, std::uint32_t height, unsigned pixelBytes, bool interlaced);
    ~PngRowPipeline();
    PngRowPipeline(const PngRowPipeline&) = delete;
    PngRowPipeline& operator=(const PngRowPipeline&) = delete;

    // Starts the inflating thread; false when no thread can be started (the
    // address space is limited), with nothing read.
    bool start();

    // Unfilters every row and hands the sink the rows it wants. Returns
    // kImgLibNoError once every row is decoded, kImgLibUnsupported for
    // damaged data (see PngDataStream::inflate) or an unknown filter type.
    // The inflating thread has ended when it returns.
    int run(RowSink& sink);

private:
    enum class Slot { free, filled, failed };

    // One pass of an interlaced picture, or the whole of another: where its
    // pixels go, in pixels and rows of the picture.
    struct Pass {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t firstColumn;
        std::uint32_t columnStep;
        std::uint32_t firstRow;
        std::uint32_t rowStep;
    };

    // Rows of one pass inflated, then unfiltered, together.
    struct Batch {
        std::size_t pass;
        std::uint32_t firstRow; // of the pass
        std::uint32_t rows;
    };

    void planPasses(std::uint32_t width, std::uint32_t height, bool interlaced);
    void planBatches();
    void inflateAll();
    bool handBatch(std::size_t slot, const Batch& batch, RowSink& sink);
    void hand(RowSink& sink, const Pass& pass, std::uint32_t row, std::uint8_t* pixels) const;
    std::size_t rowBytes(const Pass& pass) const { return std::size_t(pass.width) * pixelBytes_; }
    void stop();

    PngDataStream& data_;
    unsigned pixelBytes_;
    bool interlaced_;
    std::vector<Pass> passes_; // those with pixels
    std::vector<Batch> batches_;
    std::vector<std::unique_ptr<std::uint8_t[]>> ring_;
    std::vector<Slot> slots_;
    std::vector<std::uint8_t> above_; // the row above the batch being unfiltered
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread inflater_;
};

} // namespace imglib
