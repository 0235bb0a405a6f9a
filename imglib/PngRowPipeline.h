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

// The rows of a non-interlaced PNG of 3 or 4 bytes a pixel (8-bit RGB or
// RGBA), decoded on two threads: a thread of its own inflates the picture
// data into a small ring of batches of filtered rows, while the caller's
// thread undoes the filters and hands each row the sink wants to it, in
// order. Inflating and unfiltering take about as long as each other, so the
// two together take little more than the longer. The ring holds a few
// hundred kilobytes whatever the picture's height. The data stream is
// borrowed, must outlive the pipeline, and is the inflating thread's while
// it runs.
class PngRowPipeline {
public:
    PngRowPipeline(PngDataStream& data, std::uint32_t width, std::uint32_t height, unsigned pixelBytes);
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

    void inflateAll();
    bool handBatch(std::size_t slot, std::uint32_t firstRow, RowSink& sink);
    std::uint32_t rowsIn(std::size_t batch) const;
    void stop();

    PngDataStream& data_;
    std::uint32_t height_;
    unsigned pixelBytes_;
    std::size_t rowBytes_; // without the filter-type byte
    std::uint32_t rowsPerBatch_;
    std::size_t batches_;
    std::vector<std::unique_ptr<std::uint8_t[]>> ring_;
    std::vector<Slot> slots_;
    std::vector<std::uint8_t> above_; // the row above the batch being unfiltered
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread inflater_;
};

} // namespace imglib
