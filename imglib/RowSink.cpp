/*
 * Turns a decoder's rows into a finished bitmap block, one picture at a time. begin() makes the
 * block and picks the placement that decides where a stored row lands; describeColours() may then
 * add a colour step. A whole row passes through putRowVia() and place(): needed columns are
 * gathered, colours transformed, pixels converted into the placement's destination, and the
 * placement told. finish() lets the placement complete the block and hands it over, after which
 * the sink holds none until the next begin().
 */
#include "imglib/RowSink.h"

#include <algorithm>
#include <cstring>

#include "imglib/PageMemory.h"

namespace imglib {

namespace {

constexpr std::size_t kMaxTableEntries = 256;

// The pixels of `columns` of a row, in that order.
void gather(const std::uint8_t* row, const std::vector<std::uint32_t>& columns, std::size_t pixelBytes,
    std::uint8_t* to)
{
    if (pixelBytes == 4) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            std::memcpy(to + 4 * i, row + 4 * std::size_t(columns[i]), 4);
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        std::memcpy(to + pixelBytes * i, row + pixelBytes * std::size_t(columns[i]), pixelBytes);
}

} // namespace

RowSink::RowSink(PixelSize box)
    : box_(box)
{ }

// Frees the buffer of a reader that stopped between wholePicture() and putWholePicture(); the
// latter and abandon() leave whole_ null, so it is not unmapped twice.
RowSink::~RowSink()
{
    if (whole_ != nullptr)
        unmapPages(whole_, wholeBytes_);
}

int RowSink::begin(const PictureShape& shape)
{
    shape_ = shape;
    colour_.reset(); // describeColours follows begin, for this picture
    const bool indexed = shape.layout == PixelLayout::index8;
    if (indexed && (shape.colourTable.empty() || shape.colourTable.size() > kMaxTableEntries))
        return kImgLibUnsupported;
    const PixelSize stored { shape.width, shape.height };
    const PixelSize upright = uprightSize(stored, shape.orientation);
    // The limits are held against the full upright picture, even when the box is about to make the
    // block much smaller.
    if (const int error = checkPictureSize(upright.width, upright.height, shape.workingBytes);
        error != kImgLibNoError)
        return error;
    PixelSize block = upright;
    if (!indexed && box_.width >= 1 && box_.height >= 1) {
        const PixelSize fitted = fitInBox(upright, box_);
        // A side that the fit makes 0 shows nothing either way; the picture
        // is then kept whole, as without a box.
        if (fitted.width >= 1 && fitted.height >= 1)
            block = fitted;
    }
    const unsigned bits = blockBits(shape.layout);
    const auto entries = unsigned(shape.colourTable.size());
    if (const int error = makeDib({ block.width, block.height, bits, indexed ? entries : 0 }, dib_);
        error != kImgLibNoError)
        return error;
    if (indexed)
        writeTable(shape.colourTable);
    pixelBytes_ = bits / 8;
    choosePlacement(stored, upright);
    return kImgLibNoError;
}

void RowSink::choosePlacement(const PixelSize& stored, const PixelSize& upright)
{
    // `upright` already has the quarter turn in it: a picture stored 400 by 300 on its side is 300
    // by 400 here, so a 300 by 400 block is not a reduction.
    const bool reduced = dib_->header.biWidth != upright.width || dib_->header.biHeight != upright.height;
    if (pixelBytes_ == 4 && reduced && smoothReduction()) {
        auto averaged = std::make_unique<AveragedPlacement>(dib_.get(), stored, shape_.orientation);
        averaged_ = averaged.get();
        placement_ = std::move(averaged);
        return;
    }
    averaged_ = nullptr;
    placement_ = makePlacement(dib_.get(), stored, shape_.orientation, pixelBytes_);
}

void RowSink::describeColours(const ColourDescription& description)
{
    if (!dib_)
        return;
    const bool indexed = shape_.layout == PixelLayout::index8;
    colour_ = std::make_unique<ColourStep>(description);
    // Table entries are laid out as bgrx pixels, so for an indexed picture the step is asked about
    // that layout, not about the indices.
    if (!colour_->converts(indexed ? PixelLayout::bgrx : shape_.layout))
        colour_.reset();
    if (averaged_ != nullptr)
        averaged_->setColourTransform(colour_.get());
    if (colour_ != nullptr && indexed)
        convertTable();
}

// The block's colour table into the screen's colours: its entries are B, G,
// R and a zero byte, as 32-bit pixels are.
void RowSink::convertTable()
{
    auto* entries = reinterpret_cast<std::uint8_t*>(dib_.get()) + kDibHeaderBytes;
    colour_->transform(PixelLayout::bgrx, entries, dib_->header.biClrUsed);
}

bool RowSink::wantsRow(std::int64_t y) const
{
    return placement_ && placement_->wantsRow(y);
}

std::uint8_t* RowSink::directRow(std::int64_t y)
{
    if (!wantsRow(y) || !placement_->columns().empty() || bytesPerPixel(shape_.layout) != pixelBytes_)
        return nullptr;
    return placement_->rowDestination(y);
}

void RowSink::place(std::int64_t y, std::uint8_t* pixels, std::size_t count)
{
    // The colour step comes first, while the samples are still in the picture's own layout.
    // `pixels` may be the destination itself, after directRow() or when the picture was decoded
    // into the block, and the conversion then runs in place.
    if (RowTransform* colour = rowColours())
        colour->transform(shape_.layout, pixels, count);
    convertPixels(shape_.layout, pixels, count, placement_->rowDestination(y));
    placement_->rowPlaced(y);
}

void RowSink::putRow(std::int64_t y, std::uint8_t* pixels)
{
    putRowVia(y, pixels, gathered_);
}

// The caller brings the gather buffer, so that RowLanes on different threads do not write into a
// shared one.
void RowSink::putRowVia(std::int64_t y, std::uint8_t* pixels, std::vector<std::uint8_t>& gathered)
{
    if (!wantsRow(y))
        return;
    const std::vector<std::uint32_t>& columns = placement_->columns();
    if (columns.empty()) {
        place(y, pixels, std::size_t(shape_.width));
        return;
    }
    // Picking columns before place() spares work: for 4000 stored columns and a block 1000 wide,
    // 1000 pixels are colour-transformed and converted.
    const std::size_t bytes = bytesPerPixel(shape_.layout);
    gathered.resize(columns.size() * bytes);
    gather(pixels, columns, bytes, gathered.data());
    place(y, gathered.data(), columns.size());
}

void RowSink::putPixels(
    std::int64_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count, std::uint8_t* pixels)
{
    if (!wantsRow(y))
        return;
    if (RowTransform* colour = rowColours())
        colour->transform(shape_.layout, pixels, count);
    converted_.resize(std::size_t(count) * pixelBytes_);
    convertPixels(shape_.layout, pixels, count, converted_.data());
    placement_->placeSparse(y, first, step, count, converted_.data());
}

int RowSink::wholePicture(std::uint8_t*& rows, std::size_t& stride, bool bottomUp)
{
    wholeBottomUp_ = bottomUp;
    const std::size_t bytes = bytesPerPixel(shape_.layout);
    // The decoder can write into the block itself when no pixel has to move or change size: same
    // orientation, bytes per pixel and dimensions. Otherwise the rows go through a separate
    // buffer, packed without padding.
    wholeInBlock_ = shape_.orientation == Orientation::upright && bytes == pixelBytes_
        && dib_->header.biWidth == shape_.width && dib_->header.biHeight == shape_.height;
    if (wholeInBlock_) {
        rows = dibPixels(dib_.get());
        stride = dibRowStride(dib_.get());
        return kImgLibNoError;
    }
    stride = std::size_t(shape_.width) * bytes;
    wholeBytes_ = stride * std::size_t(shape_.height);
    whole_ = static_cast<std::uint8_t*>(mapPages(wholeBytes_));
    if (whole_ == nullptr)
        return kImgLibOutOfMemory;
    rows = whole_;
    return kImgLibNoError;
}

void RowSink::putWholePicture()
{
    if (wholeInBlock_) {
        // Written into the block's own rows: top-down rows change ends, then
        // each is converted where it stands.
        if (!wholeBottomUp_)
            flipRows(dib_.get());
        for (std::int64_t y = 0; y < shape_.height; ++y)
            place(y, placement_->rowDestination(y), std::size_t(shape_.width));
        return;
    }
    const std::size_t stride = std::size_t(shape_.width) * bytesPerPixel(shape_.layout);
    // y counts from the top of the picture: in a bottom-up buffer of 3 rows, y = 0 reads the last
    // one. Rising y also gives a quarter-turned placement its rows top to bottom.
    for (std::int64_t y = 0; y < shape_.height; ++y)
        putRow(y, whole_ + stride * std::size_t(wholeBottomUp_ ? shape_.height - 1 - y : y));
    unmapPages(whole_, wholeBytes_);
    whole_ = nullptr;
}

void RowSink::writeTable(const std::vector<RgbQuad>& table)
{
    auto* entries = reinterpret_cast<RgbQuad*>(reinterpret_cast<std::uint8_t*>(dib_.get()) + kDibHeaderBytes);
    std::copy(table.begin(), table.end(), entries);
    tableEntries_ = unsigned(table.size());
    // Null when begin() calls, since begin() resets it; describeColours() converts that table
    // later. A table set after describeColours() is converted here.
    if (colour_ != nullptr)
        colour_->transform(PixelLayout::bgrx, reinterpret_cast<std::uint8_t*>(entries), table.size());
}

void RowSink::setColourTable(const std::vector<RgbQuad>& table)
{
    // The block has room for biClrUsed entries, so a longer table is ignored, as an empty one is,
    // and the earlier table stays.
    if (table.empty() || table.size() > dib_->header.biClrUsed)
        return;
    writeTable(table);
}

void RowSink::abandon()
{
    // The placement points into the block and goes before it. With both gone, wantsRow() is false
    // and finish() returns kImgLibUnsupported.
    averaged_ = nullptr;
    colour_.reset();
    placement_.reset();
    dib_.reset();
    if (whole_ != nullptr)
        unmapPages(whole_, wholeBytes_);
    whole_ = nullptr;
}

int RowSink::finish(DibPtr& out)
{
    if (!dib_)
        return kImgLibUnsupported;
    placement_->finish();
    // If begin() was given 256 entries and setColourTable() later 16, the table is cut to 16 here.
    if (shape_.layout == PixelLayout::index8 && tableEntries_ < dib_->header.biClrUsed)
        shrinkColourTable(dib_.get(), tableEntries_);
    averaged_ = nullptr;
    placement_.reset();
    out = std::move(dib_);
    return kImgLibNoError;
}

} // namespace imglib
