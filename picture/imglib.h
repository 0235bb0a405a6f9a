#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Palette.h"

// ImgLib: decodes picture files into packed device-independent bitmaps, reduces
// their colours and makes palettes from their colour tables.
//
// A PackedDib is one block: a 40-byte BitmapInfoHeader, exactly biClrUsed
// RgbQuad colour-table entries, then the pixel rows bottom-up (the first row in
// memory is the bottom row of the picture), each row padded to a multiple of 4
// bytes. Blocks are made only by ReadFileIntoDIB and ReduceDIB and released
// only by DIBFree.

struct BitmapInfoHeader {
    std::uint32_t biSize;  // 40
    std::int32_t biWidth;
    std::int32_t biHeight;  // positive: rows bottom-up
    std::uint16_t biPlanes;  // 1
    std::uint16_t biBitCount;
    std::uint32_t biCompression;  // kBiRgb
    std::uint32_t biSizeImage;    // bytes of the pixel rows
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;  // entries in the colour table that follows
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RgbQuad) == 4);

inline constexpr std::uint32_t kBiRgb = 0;

// The block; its colour table and rows follow the header in the same allocation.
struct PackedDib {
    BitmapInfoHeader header;
};

// Library error codes (GetLastImgLibError).
inline constexpr int kImgLibNoError = 0;
inline constexpr int kImgLibOutOfMemory = 3;  // out of memory, or over the size limits
inline constexpr int kImgLibBadArgument = 5;  // a null or bad argument
inline constexpr int kImgLibUnsupported = 7;  // an unsupported or corrupt picture

// Reads and decodes the picture file at path. Returns a new block owned by the
// caller (release it with DIBFree), or null with the reason in
// GetLastImgLibError.
PackedDib* ReadFileIntoDIB(const char* path);

// Reduces dib to at most `colours` colours (2, 16 or 256) with a colour table.
// Returns dib itself when it already qualifies, or a new block (dib then stays
// the caller's to release), or null on failure (dib is still valid and still
// the caller's). `option` 1 selects dithering.
PackedDib* ReduceDIB(PackedDib* dib, unsigned colours, int option);

// A new palette from dib's colour table, owned by the caller (delete it), or
// null when dib has no colour table.
platform::Palette* CreateDIBPalette(const PackedDib* dib);

// Releases a block from ReadFileIntoDIB or ReduceDIB. Null is ignored.
void DIBFree(PackedDib* dib);

// The code of the last failure on this thread.
int GetLastImgLibError();

// Layout helpers for readers of a block.
inline const RgbQuad* dibColourTable(const PackedDib* dib)
{
    return reinterpret_cast<const RgbQuad*>(reinterpret_cast<const std::uint8_t*>(dib) + 40);
}
inline std::uint8_t* dibPixels(PackedDib* dib)
{
    return reinterpret_cast<std::uint8_t*>(dib) + 40 + 4 * std::size_t(dib->header.biClrUsed);
}
inline const std::uint8_t* dibPixels(const PackedDib* dib)
{
    return reinterpret_cast<const std::uint8_t*>(dib) + 40 + 4 * std::size_t(dib->header.biClrUsed);
}
inline std::size_t dibRowStride(const PackedDib* dib)
{
    const std::size_t bits = std::size_t(dib->header.biWidth) * dib->header.biBitCount;
    return (bits + 31) / 32 * 4;
}
