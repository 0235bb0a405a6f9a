#include "imglib/PictureHeader.h"

#include <cstdlib>
#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kPngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr std::size_t kPngWidthAt = 16;
constexpr std::size_t kBmpInfoAt = 14;
constexpr std::uint32_t kBmpCoreHeaderBytes = 12;
constexpr std::size_t kGifWidthAt = 6;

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

std::optional<ClaimedSize> bmpSize(const std::uint8_t* data, std::size_t size)
{
    if (size < kBmpInfoAt + 4)
        return std::nullopt;
    const std::uint8_t* info = data + kBmpInfoAt;
    const std::uint32_t headerBytes = littleEndian32(info);
    if (headerBytes == kBmpCoreHeaderBytes && size >= kBmpInfoAt + kBmpCoreHeaderBytes)
        return ClaimedSize { littleEndian16(info + 4), littleEndian16(info + 6) };
    if (headerBytes <= kBmpCoreHeaderBytes || size < kBmpInfoAt + 12)
        return std::nullopt;
    // A negative height marks rows stored top-down.
    const auto height = std::int32_t(littleEndian32(info + 8));
    return ClaimedSize { std::int32_t(littleEndian32(info + 4)), std::llabs(std::int64_t(height)) };
}

} // namespace

std::optional<ClaimedSize> claimedSize(const std::uint8_t* data, std::size_t size)
{
    if (startsWith(data, size, kPngSignature, sizeof kPngSignature) && size >= kPngWidthAt + 8)
        return ClaimedSize { bigEndian32(data + kPngWidthAt), bigEndian32(data + kPngWidthAt + 4) };
    if (startsWith(data, size, "BM", 2))
        return bmpSize(data, size);
    if ((startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        && size >= kGifWidthAt + 4)
        return ClaimedSize { littleEndian16(data + kGifWidthAt), littleEndian16(data + kGifWidthAt + 2) };
    return std::nullopt;
}

} // namespace imglib
