/*
 * Checks the claims of a PNG or BMP header before a decoder sees the file. checkPictureHeader
 * picks the check by the leading signature; each check makes sure the bytes it needs are there,
 * tests the fixed fields and hands the width and height to checkPictureSize. Bytes with neither
 * signature pass with kImgLibNoError.
 */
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
    // The size is tested first, so that memcmp never reads past short data.
    return size >= bytes && std::memcmp(data, prefix, bytes) == 0;
}

int checkPng(const std::uint8_t* data, std::size_t size)
{
    // The header chunk has to come first and hold exactly 13 bytes, since the width and height are
    // read from fixed offsets, 16 and 20.
    if (size < kPngHeaderBytes || bigEndian32(data + kPngChunkLengthAt) != kPngHeaderChunkBytes
        || std::memcmp(data + kPngChunkTypeAt, "IHDR", 4) != 0)
        return kImgLibUnsupported;
    const std::uint32_t width = bigEndian32(data + kPngWidthAt);
    const std::uint32_t height = bigEndian32(data + kPngWidthAt + 4);
    // PNG limits a side to 2^31 - 1, so a value with the top bit set is malformed rather than
    // merely too large.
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
    // Four bytes past the file header are enough to read the info header's own length, which
    // decides the layout of the rest.
    if (size < kBmpInfoAt + 4)
        return kImgLibUnsupported;
    const std::uint8_t* info = data + kBmpInfoAt;
    const std::uint32_t infoBytes = littleEndian32(info);
    // The 12-byte core header has 16-bit width and height at 4 and 6, then planes and bit count at
    // 8 and 10. The longer headers have 32-bit sizes at 4 and 8, which moves planes and bit count
    // to 12 and 14.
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
    // Widened to 64 bits before the sign is turned: -2147483648 has no positive counterpart in 32
    // bits.
    const auto height = std::int64_t(std::int32_t(littleEndian32(info + 8)));
    return checkPictureSize(width, height < 0 ? -height : height);
}

} // namespace

int checkPictureHeader(const std::uint8_t* data, std::size_t size)
{
    if (startsWith(data, size, kPngSignature, sizeof kPngSignature))
        return checkPng(data, size);
    if (startsWith(data, size, "BM", 2))
        return checkBmp(data, size);
    return kImgLibNoError;
}

} // namespace imglib
