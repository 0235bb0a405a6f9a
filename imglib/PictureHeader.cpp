#include "imglib/PictureHeader.h"

#include <algorithm>
#include <cstring>

#include "imglib/DibBlock.h"

namespace imglib {

namespace {

constexpr std::uint8_t kPngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr std::size_t kPngChunkLengthAt = 8;
constexpr std::size_t kPngChunkTypeAt = 12;
constexpr std::size_t kPngWidthAt = 16;
constexpr std::uint32_t kPngHeaderChunkBytes = 13;
constexpr std::uint32_t kPngLargestSide = 0x7FFFFFFF;

constexpr std::size_t kBmpInfoAt = 14;
constexpr std::uint32_t kBmpCoreHeaderBytes = 12;
// The smallest header with 32-bit sizes (OS/2 2.x may be cut short to 16
// bytes) and the largest (BITMAPV5HEADER).
constexpr std::uint32_t kBmpShortestInfoBytes = 16;
constexpr std::uint32_t kBmpLongestInfoBytes = 124;

constexpr std::size_t kGifScreenAt = 6;
constexpr std::size_t kGifHeaderBytes = 13;
constexpr std::uint8_t kGifColourTableFlag = 0x80;
constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::size_t kGifImageDescriptorBytes = 10;
// Qt's GIF reader disbelieves a logical screen more than ten times the size of
// the first frame's side (and above this) and takes the frame's extent then.
constexpr std::int64_t kGifBelievedScreenSide = 16384;
constexpr std::int64_t kGifScreenDisbelief = 10;

std::uint32_t bigEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

std::uint32_t littleEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[3]) << 24 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[1]) << 8 | at[0];
}

std::uint32_t littleEndian16(const std::uint8_t* at)
{
    return std::uint32_t(at[1]) << 8 | at[0];
}

bool startsWith(const std::uint8_t* data, std::size_t size, const void* prefix, std::size_t bytes)
{
    return size >= bytes && std::memcmp(data, prefix, bytes) == 0;
}

int checkPng(const std::uint8_t* data, std::size_t size)
{
    if (size < kPngHeaderBytes || bigEndian32(data + kPngChunkLengthAt) != kPngHeaderChunkBytes
        || std::memcmp(data + kPngChunkTypeAt, "IHDR", 4) != 0)
        return kImgLibUnsupported;
    const std::uint32_t width = bigEndian32(data + kPngWidthAt);
    const std::uint32_t height = bigEndian32(data + kPngWidthAt + 4);
    if (width > kPngLargestSide || height > kPngLargestSide)
        return kImgLibUnsupported;
    return checkPictureSize(width, height);
}

bool isBmpBitCount(std::uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

int checkBmp(const std::uint8_t* data, std::size_t size)
{
    if (size < kBmpInfoAt + 4)
        return kImgLibUnsupported;
    const std::uint8_t* info = data + kBmpInfoAt;
    const std::uint32_t infoBytes = littleEndian32(info);
    if (infoBytes == kBmpCoreHeaderBytes) {
        if (size < kBmpInfoAt + kBmpCoreHeaderBytes || littleEndian16(info + 8) != 1
            || !isBmpBitCount(littleEndian16(info + 10)))
            return kImgLibUnsupported;
        return checkPictureSize(littleEndian16(info + 4), littleEndian16(info + 6));
    }
    if (infoBytes < kBmpShortestInfoBytes || infoBytes > kBmpLongestInfoBytes
        || size < kBmpInfoAt + kBmpShortestInfoBytes || littleEndian16(info + 12) != 1
        || !isBmpBitCount(littleEndian16(info + 14)))
        return kImgLibUnsupported;
    // A negative height marks rows stored top-down.
    const auto width = std::int32_t(littleEndian32(info + 4));
    const auto height = std::int64_t(std::int32_t(littleEndian32(info + 8)));
    return checkPictureSize(width, height < 0 ? -height : height);
}

// Skips data sub-blocks from `at`; the offset after their terminator, or
// `size` when the data ends first.
std::size_t skipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    while (at < size && data[at] != 0)
        at += std::size_t(data[at]) + 1;
    return std::min(size, at + 1);
}

int checkGif(const std::uint8_t* data, std::size_t size)
{
    if (size < kGifHeaderBytes)
        return kImgLibUnsupported;
    const std::int64_t screenWidth = littleEndian16(data + kGifScreenAt);
    const std::int64_t screenHeight = littleEndian16(data + kGifScreenAt + 2);
    const std::uint8_t flags = data[kGifScreenAt + 4];
    std::size_t at = kGifHeaderBytes;
    if ((flags & kGifColourTableFlag) != 0)
        at += 3 * (std::size_t(2) << (flags & 7));
    // The first frame's descriptor, after any extensions.
    while (at + 2 <= size && data[at] == kGifExtension)
        at = skipSubBlocks(data, size, at + 2);
    if (at + kGifImageDescriptorBytes > size || data[at] != kGifImage)
        return kImgLibUnsupported;
    const std::uint8_t* frame = data + at + 1;
    return checkPictureSize(gifCanvasSide(screenWidth, littleEndian16(frame), littleEndian16(frame + 4)),
        gifCanvasSide(screenHeight, littleEndian16(frame + 2), littleEndian16(frame + 6)));
}

} // namespace

std::int64_t gifCanvasSide(std::int64_t screen, std::int64_t offset, std::int64_t frame)
{
    if (screen / kGifScreenDisbelief > std::max(frame, kGifBelievedScreenSide))
        screen = 0;
    return screen > 0 ? screen : offset + frame;
}

int checkPictureHeader(const std::uint8_t* data, std::size_t size)
{
    if (startsWith(data, size, kPngSignature, sizeof kPngSignature))
        return checkPng(data, size);
    if (startsWith(data, size, "BM", 2))
        return checkBmp(data, size);
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return checkGif(data, size);
    return kImgLibNoError;
}

} // namespace imglib
