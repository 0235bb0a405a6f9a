/*
 * Sizes, allocates and rearranges the packed bitmap blocks that decoders write their rows into.
 * makeDib passes each requested size through checkPictureSize, which measures it against
 * pixelBudget, before it asks BlockPool for memory; DibRelease gives the block back to that same
 * pool. shrinkColourTable and flipRows work in place on a block whose rows are already written,
 * and rely on the header makeDib filled in.
 */
#include "imglib/DibBlock.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "imglib/BlockPool.h"

namespace imglib {

namespace {

constexpr std::uint32_t kHeaderBytes = 40;
constexpr std::int64_t kBudgetPixelBytes = 4;
// The share of the physical memory one picture may take.
constexpr std::int64_t kPhysicalMemoryShare = 4;

std::int64_t budgetFromMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0)
        return kImgLibMaxPixels;
    // With 2 GiB of memory the share is 512 MiB, which at 4 bytes a pixel allows 134,217,728
    // pixels, unless kImgLibMaxPixels is lower.
    const std::int64_t share = std::int64_t(pages) * pageBytes / kPhysicalMemoryShare;
    return std::min(kImgLibMaxPixels, share / kBudgetPixelBytes);
}

} // namespace

std::int64_t pixelBudget()
{
    static const std::int64_t budget = budgetFromMemory();
    return budget;
}

void DibRelease::operator()(PackedDib* dib) const
{
    BlockPool::instance().release(dib);
}

int checkPictureSize(std::int64_t width, std::int64_t height, std::uint64_t workingBytes)
{
    if (width < 1 || height < 1)
        return kImgLibUnsupported;
    // Tested before the multiplication below, so that the product is only formed from bounded
    // sides.
    if (width > kImgLibMaxDimension || height > kImgLibMaxDimension)
        return kImgLibOutOfMemory;
    const std::uint64_t budgetBytes = std::uint64_t(pixelBudget() * kBudgetPixelBytes);
    const std::uint64_t blockBytes = std::uint64_t(width * height * kBudgetPixelBytes);
    // The first test keeps the unsigned subtraction in the second from wrapping; adding
    // workingBytes to blockBytes instead could overflow.
    if (blockBytes > budgetBytes || workingBytes > budgetBytes - blockBytes)
        return kImgLibOutOfMemory;
    return kImgLibNoError;
}

int makeDib(const DibShape& shape, DibPtr& out)
{
    if (const int error = checkPictureSize(shape.width, shape.height); error != kImgLibNoError)
        return error;
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of 8 bits are 40 bits, and (40 + 31) /
    // 32 * 4 gives 8 bytes.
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
    // The old address must be taken before biClrUsed changes, because the rows' place depends on
    // it. Old and new ranges can overlap, hence memmove.
    const std::uint8_t* rows = dibPixels(dib);
    dib->header.biClrUsed = colours;
    std::memmove(dibPixels(dib), rows, dib->header.biSizeImage);
}

void flipRows(PackedDib* dib)
{
    const std::size_t stride = dibRowStride(dib);
    std::uint8_t* low = dibPixels(dib);
    std::uint8_t* high = low + stride * std::size_t(dib->header.biHeight - 1);
    // The pointers close in from both ends and stop when they meet, so an odd height leaves its
    // middle row alone: of 3 rows, 0 and 2 change places.
    for (; low < high; low += stride, high -= stride)
        std::swap_ranges(low, low + stride, high);
}

} // namespace imglib
