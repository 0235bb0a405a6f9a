#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/AveragedPlacement.h"
#include "imglib/ColourDescription.h"
#include "imglib/ColourStep.h"
#include "imglib/DibBlock.h"
#include "imglib/ExifOrientation.h"
#include "imglib/FitBox.h"
#include "imglib/PixelLayout.h"
#include "imglib/RowPlacement.h"
#include "imglib/RowTransform.h"

namespace imglib {

// What a reader tells the sink before it hands any row.
struct PictureShape {
    PictureShape() = default;
    PictureShape(std::int64_t storedWidth, std::int64_t storedHeight, PixelLayout pixels)
        : width(storedWidth)
        , height(storedHeight)
        , layout(pixels)
    { }

    // As stored, before the orientation turns it upright.
    std::int64_t width = 0;
    std::int64_t height = 0;
    PixelLayout layout = PixelLayout::bgrx;
    Orientation orientation = Orientation::upright;
    // index8 only: the colour table, 1 to 256 entries (see setColourTable).
    std::vector<RgbQuad> colourTable;
    // What the decoder holds besides the block while it decodes (a
    // progressive JPEG's coefficients, libheif's planes): checked against the
    // budget with the block of the whole picture.
    std::uint64_t workingBytes = 0;
};

// The one place every reader writes its picture to. A reader calls begin()
// with the picture's stored size and pixel layout, hands its rows in its own
// layout (putRow, putPixels, or the whole picture through wholePicture),
// and finish() gives the block. The sink lays colours with transparency over
// black, applies the orientation, converts to the block's pixels and writes
// each row where it belongs.
//
// With a box (the show's screen, in device pixels), a 32-bit picture larger
// than the box is sampled as its rows come in, nearest-neighbour, to the size
// fitInBox gives, so the block holds what the screen shows and no block of
// the whole picture is made; the pixels are those Qt's stretch of the whole
// picture onto that size showed (stretchSamples). 8-bit pictures, and every
// picture without a box, keep their full size.
//
// Rows are counted from the top of the stored picture; each is handed at
// most once, in any order, except that a quarter-turned picture's rows come
// top to bottom. Rows never handed are black in the block.
//
// Colours: a reader that knows what its picture's colours mean tells the sink
// (describeColours), and the sink converts them into the screen's (a
// ColourStep: the colour table of an 8-bit picture, the rows of any other).
// With smooth reduction on (SetImgLibSmoothReduction), a 32-bit picture
// larger than the box is reduced by area averaging (AveragedPlacement)
// instead of sampled, its colours converted once it is reduced.
class RowSink {
public:
    // `box` in device pixels; a side below 1 means the full picture.
    explicit RowSink(PixelSize box = {});
    ~RowSink();
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;

    // What the picture's colours mean, as its file says: after begin(),
    // before the first row is handed (a colour table given to begin() is
    // converted at once). Untagged, or never told, leaves them as decoded.
    void describeColours(const ColourDescription& description);

    // Checks the size against the limits (the whole picture's, upright, with
    // its working bytes) and makes the block. Returns an error code.
    int begin(const PictureShape& shape);

    // The stored size and layout given to begin().
    const PictureShape& shape() const { return shape_; }

    // True when stored row y shows in the block: a reader may skip a row
    // that does not and never hand it.
    bool wantsRow(std::int64_t y) const;

    // True when whole rows may be handed in any order, and from several
    // threads at once, each thread through a RowLane of its own and no row
    // twice (see RowPlacement::takesRowsInAnyOrder). Otherwise the sink is
    // for one thread.
    bool takesRowsInAnyOrder() const { return placement_ && placement_->takesRowsInAnyOrder(); }

    // Where stored row y may be decoded in place, in the picture's layout,
    // when the block takes it as it is (4-byte layouts at full width); null
    // otherwise. Hand it with putRow(y, that pointer) as any other row.
    std::uint8_t* directRow(std::int64_t y);

    // Stored row y, width pixels in the picture's layout. The sink may change
    // the pixels (the colour step works in place).
    void putRow(std::int64_t y, std::uint8_t* pixels);

    // Part of stored row y: `count` pixels for columns first, first + step,
    // ... (an interlaced pass). Upright pictures only.
    void putPixels(
        std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count, std::uint8_t* pixels);

    // For readers whose library writes the whole picture into one buffer:
    // rows of the stored picture in its layout, `stride` bytes apart,
    // top-down (bottom-up when `bottomUp`); the block's own memory when it
    // takes the picture as it is, else a buffer of the sink's that lives
    // until putWholePicture. Returns an error code. Call putWholePicture once
    // the buffer is written.
    int wholePicture(std::uint8_t*& rows, std::size_t& stride, bool bottomUp = false);
    void putWholePicture();

    // index8: the colour table, when it is known only after the rows (never
    // longer than the table given to begin()). The rows' indices must be
    // below its length.
    void setColourTable(const std::vector<RgbQuad>& table);

    // Drops the block begun, and anything written to it, so that begin() may
    // be called again: for a reader whose library turned down the buffer it
    // was offered and decoded into a picture of its own.
    void abandon();

    // The finished block, rows never handed black. Returns an error code.
    int finish(DibPtr& out);

private:
    friend class RowLane;

    void writeTable(const std::vector<RgbQuad>& table);
    // putRow with the picked columns gathered into `gathered`.
    void putRowVia(std::int64_t y, std::uint8_t* pixels, std::vector<std::uint8_t>& gathered);
    void place(std::int64_t y, std::uint8_t* pixels, std::size_t count);
    void convertTable();
    void choosePlacement(const PixelSize& stored, const PixelSize& upright);
    // The colour step for rows as they come; null when there is none, the
    // reduction converts the colours itself, or the rows are colour-table
    // indices (the table is converted instead).
    RowTransform* rowColours() const
    {
        return averaged_ != nullptr || shape_.layout == PixelLayout::index8 ? nullptr : colour_.get();
    }

    PixelSize box_;
    std::unique_ptr<ColourStep> colour_; // null: colours as decoded
    AveragedPlacement* averaged_ = nullptr; // placement_, when it averages
    PictureShape shape_;
    DibPtr dib_;
    std::unique_ptr<RowPlacement> placement_;
    std::size_t pixelBytes_ = 0;
    std::vector<std::uint8_t> gathered_;
    std::vector<std::uint8_t> converted_;
    std::uint8_t* whole_ = nullptr; // the sink's own whole-picture buffer
    std::size_t wholeBytes_ = 0;
    bool wholeInBlock_ = false;
    bool wholeBottomUp_ = false;
    unsigned tableEntries_ = 0;
};

// One thread's way of handing whole rows to a sink that takes them from
// several threads at once (RowSink::takesRowsInAnyOrder): directRow and
// putRow as the sink's own, with a buffer of the lane's for the columns a
// reduced block picks. Made after the sink's begin() and describeColours();
// the sink outlives it.
class RowLane {
public:
    explicit RowLane(RowSink& sink)
        : sink_(sink)
    { }

    std::uint8_t* directRow(std::int64_t y) { return sink_.directRow(y); }
    void putRow(std::int64_t y, std::uint8_t* pixels) { sink_.putRowVia(y, pixels, gathered_); }

private:
    RowSink& sink_;
    std::vector<std::uint8_t> gathered_;
};

} // namespace imglib
