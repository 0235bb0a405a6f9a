#include "imglib/DibBlock.h"

#include <algorithm>
#include <cstring>

#include "imglib/BlockPool.h"

namespace imglib {

namespace {
constexpr std::uint32_t kHeaderBytes = 40;
}

void DibRelease::operator()(PackedDib* dib) const
{
    BlockPool::instance().release(dib);
}

int checkPictureSize(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1)
        return kImgLibUnsupported;
    if (width > kImgLibMaxDimension || height > kImgLibMaxDimension)
        return kImgLibOutOfMemory;
    if (width * height > kImgLibMaxPixels)
        return kImgLibOutOfMemory;
    return kImgLibNoError;
}

int makeDib(const DibShape& shape, DibPtr& out)
{
    if (const int error = checkPictureSize(shape.width, shape.height); error != kImgLibNoError)
        return error;
    const std::uint64_t stride = (std::uint64_t(shape.width) * shape.bitCount + 31) / 32 * 4;
    const std::uint64_t rowBytes = stride * std::uint64_t(shape.height);
    const std::uint64_t total = kHeaderBytes + 4ull * shape.colours + rowBytes;
    DibPtr dib(BlockPool::instance().acquire(std::size_t(total)));
    if (!dib)
        return kImgLibOutOfMemory;
    BitmapInfoHeader& header = dib->header;
    header = BitmapInfoHeader {};
    header.biSize = kHeaderBytes;
    header.biWidth = std::int32_t(shape.width);
    header.biHeight = std::int32_t(shape.height);
    header.biPlanes = 1;
    header.biBitCount = std::uint16_t(shape.bitCount);
    header.biCompression = kBiRgb;
    header.biSizeImage = std::uint32_t(rowBytes);
    header.biClrUsed = shape.colours;
    out = std::move(dib);
    return kImgLibNoError;
}

void shrinkColourTable(PackedDib* dib, unsigned colours)
{
    const std::uint8_t* rows = dibPixels(dib);
    dib->header.biClrUsed = colours;
    std::memmove(dibPixels(dib), rows, dib->header.biSizeImage);
}

void flipRows(PackedDib* dib)
{
    const std::size_t stride = dibRowStride(dib);
    std::uint8_t* low = dibPixels(dib);
    std::uint8_t* high = low + stride * std::size_t(dib->header.biHeight - 1);
    for (; low < high; low += stride, high -= stride)
        std::swap_ranges(low, low + stride, high);
}

} // namespace imglib
