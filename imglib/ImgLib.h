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
//
// What ReadFileIntoDIB makes:
// - True-colour pictures become 32-bit BI_RGB blocks with biClrUsed 0, each
//   pixel the bytes B, G, R, 0xFF: in memory the layout of Qt's
//   QImage::Format_RGB32, so a painter can wrap the rows and draw them without
//   a conversion. Colours with transparency are laid over black (the
//   backdrop's colour); every block is opaque.
// - Pictures with a colour table of at most 256 entries (palette PNG,
//   palette BMP, 1-bit PBM, ...) become 8-bit blocks that keep that table:
//   biClrUsed is its length (1 to 256) and every index in the rows is lower.
//   Table entries have rgbReserved 0.
// - The content decides the format, never the file's name. The decoders are
//   the rows of one table (imglib/Decoders.h), each format's reader saying in
//   its header what it reads and how: JPEG (libjpeg-turbo), PNG (libspng),
//   GIF's first frame (giflib), still WebP (libwebp), HEIC and AVIF
//   (libheif), JPEG XL (libjxl), SVG drawings (Qt's SVG renderer), and BMP,
//   PBM/PGM/PPM, XPM, TIFF, TGA and animated WebP through Qt's image readers.
//   Every reader hands its rows to one sink (imglib/RowSink.h), which lays
//   them over black, turns them upright and writes the block.
// - Photographs come out upright: a JPEG's EXIF orientation (all eight
//   values), HEIF's rotation and mirror and JPEG XL's orientation are applied.
// - A drawing has no pixels of its own: it is drawn at its intrinsic size,
//   or, when that is larger than the screen (SetImgLibScreenSize) or missing,
//   at the largest size of its aspect ratio that fits the screen.
// - Limits, checked from the file's header before any pixel memory is
//   allocated, in 64-bit arithmetic, on the size the decoder will really
//   make (a GIF's canvas, which its first frame can make larger than its
//   logical screen): width and height 1 to kImgLibMaxDimension, at most
//   kImgLibMaxPixels pixels and no more than a quarter of the machine's
//   physical memory holds as a 32-bit block, a file of at most
//   kImgLibMaxFileBytes. A progressive or multi-scan JPEG's coefficients,
//   which libjpeg-turbo holds whole while it decodes, the planes and
//   picture libheif decodes a HEIF into before the copy, and libjxl's own
//   working memory (a block's worth), count into that budget beside the
//   block. A HEIF is sized by what its codec's configuration (the HEVC
//   sequence parameter set, the AV1 sequence header) of every item it is
//   made of will decode, tiles and alpha included, whatever its size boxes
//   claim; the pixels all those items decode must fit the pixel budget too.
//   An SVG drawing of more than a million elements, once each <use> is
//   expanded, is refused before it is read for drawing. Beyond them the
//   answer is kImgLibOutOfMemory.
//   Bytes that start like a PNG, BMP or GIF but are too short to hold its
//   header, or hold one that no decoder would accept, are kImgLibUnsupported
//   whatever size they seem to claim. Qt's own allocation limit
//   (QImageReader::setAllocationLimit, process-wide) is set once to the
//   32-bit block of the pixel budget.
// - Only regular files are read, each once, never past the size it had when
//   it was opened. A directory, FIFO, device, dangling link, loop of links or
//   unreadable file fails at once with kImgLibBadArgument.
//
// Memory kept between pictures: while other blocks are live (the picture on
// the screen while the next replaces it), DIBFree keeps the block it releases
// as the library's one spare block (replacing any earlier spare; blocks above
// 512 MiB are returned to the system instead), and the next block that needs
// no more than it and wastes at most a quarter of it reuses it, so that
// same-sized pictures in a row do not pay for fresh pages. Releasing the last
// live block (the end of a show) returns it and the spare to the system.
// A fresh block's pages come in as its rows are written, so a file whose
// data runs out early costs what it wrote, not the size it claimed. Besides
// the block a load holds the decoder's working memory, and the file's bytes
// only for formats whose decoder needs them whole (in a mapping of their
// own, returned when the load ends, or kept as the one spare file buffer
// for the next file while blocks are live, up to 64 MiB, and returned with
// the last of them); each reader's header says which.
//
// Threads: every operation may be called from any thread; the last error is
// kept per thread, and the spare block is shared under a lock.

// Largest width and height, in pixels (painters take them as 16-bit values).
inline constexpr std::int64_t kImgLibMaxDimension = 65535;
// The pixel budget: 2^28 pixels (268 megapixels, a 1 GiB true-colour block),
// above any camera's photographs.
inline constexpr std::int64_t kImgLibMaxPixels = std::int64_t(1) << 28;
// The largest picture file read: 2 GiB, room for an uncompressed picture of
// the full pixel budget.
inline constexpr std::uint64_t kImgLibMaxFileBytes = std::uint64_t(2) << 30;

struct BitmapInfoHeader {
    std::uint32_t biSize; // 40
    std::int32_t biWidth;
    std::int32_t biHeight; // positive: rows bottom-up
    std::uint16_t biPlanes; // 1
    std::uint16_t biBitCount;
    std::uint32_t biCompression; // kBiRgb
    std::uint32_t biSizeImage; // bytes of the pixel rows
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed; // entries in the colour table that follows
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

// Library error codes (GetLastImgLibError). No other codes are used.
inline constexpr int kImgLibNoError = 0;
// Out of memory, or a picture over the size limits above.
inline constexpr int kImgLibOutOfMemory = 3;
// A null or bad argument: a null or empty path, a path that cannot be opened
// or read or that names no regular file, a pointer that is not a live block of
// this library, a colour count outside 2 to 256.
inline constexpr int kImgLibBadArgument = 5;
// An unsupported or corrupt picture, or an empty file.
inline constexpr int kImgLibUnsupported = 7;

// Reads and decodes the picture file at path (NUL-terminated). Returns a new
// block owned by the caller (release it with DIBFree), or null with the reason
// in GetLastImgLibError.
PackedDib* ReadFileIntoDIB(const char* path);

// As ReadFileIntoDIB, the picture as it is shown in a box of boxWidth x
// boxHeight device pixels (the show's screen): a 32-bit picture larger than
// the box comes out scaled down to the size the slide viewer fits it to
// (proportions kept, the scaled side truncated), sampled nearest-neighbour as
// a stretch of the whole picture onto that size shows it, and no block of the
// whole picture is made; a picture that fits, and an 8-bit one, come out
// whole. The size limits are those of the whole picture. A side below 1 is no
// box: the whole picture.
PackedDib* ReadFileIntoFittedDIB(const char* path, std::int32_t boxWidth, std::int32_t boxHeight);

// True when the file at path is, by its content, a picture one of the
// decoders recognises (its suffix is not consulted; nothing is decoded).
// False too for a path that does not open as a regular file.
bool ImgLibRecognises(const char* path);

// ReadFileIntoFittedDIB for a picture file the caller has open for reading
// (a decoder helper given only the descriptor): fd is borrowed, read from
// its start and never closed by the library. nameHint, a file name or null,
// hints at the format by its suffix as the path does.
PackedDib* ReadDescriptorIntoFittedDIB(
    int fd, const char* nameHint, std::int32_t boxWidth, std::int32_t boxHeight);

// Tells the library the size of the screen its pictures are shown on, in
// device pixels; drawings are fitted to it (see above). Process-wide, and
// kept until the next call: the viewer gives it whenever a show's screen is
// chosen or changes, before the pictures shown there are read. A width or
// height below 1 forgets it. While none is known, a drawing is drawn at its
// intrinsic size, or without one at the size of its view box, within the
// limits above like any picture.
void SetImgLibScreenSize(std::int32_t width, std::int32_t height);

// Tells the library the ICC profile of that screen (`size` bytes at `icc`;
// none, or size 0, for sRGB): pictures that carry a profile are converted
// into it. A profile the library cannot convert into counts as sRGB.
// Process-wide, kept until the next call, like the screen size.
void SetImgLibDisplayProfile(const std::uint8_t* icc, std::size_t size);

// Colour management on (non-zero, the default) or off (0). On, a picture
// whose file gives it a colour profile (an ICC profile; PNG's gAMA and
// cHRM; HEIF's coded colours) is converted from it into the screen's
// colours, perceptually, as it is decoded; untagged and sRGB pictures, and
// profiles that are damaged or unusable, are left exactly as decoded. Off,
// every picture is left as decoded. Process-wide; pictures read afterwards
// follow it.
void SetImgLibColourManagement(int on);

// Smooth reduction on (non-zero) or off (0, the default). On, a true-colour
// picture read into a box (ReadFileIntoFittedDIB) that is larger than the
// box is reduced by area averaging: every pixel of the block is the mean of
// the picture's pixels it covers, each weighted by its share of it, in
// stored sample values (see imglib/AreaReducer.h). Off, it is sampled
// nearest-neighbour as above. Pictures with a colour table are sampled
// either way. Process-wide; pictures read afterwards follow it.
void SetImgLibSmoothReduction(int on);

// Reduces dib to at most `colours` colours (2 to 256; the viewer asks for 2, 16
// or 256) with a colour table: an 8-bit block, its table chosen by
// libimagequant. Returns dib itself when it already qualifies (1 to `colours`
// table entries), or a new block (dib then stays the caller's to release), or
// null on failure (dib is still valid and still the caller's). `option` 1
// selects dithering (error diffusion); any other value maps each pixel to its
// nearest table colour.
PackedDib* ReduceDIB(PackedDib* dib, unsigned colours, int option);

// ReduceDIB for a block in the PackedDib layout that this library did not
// make (one a decoder helper handed back, checked by isWellFormedBlock):
// always a new library block (the caller keeps dib), or null.
PackedDib* ReduceWellFormedDIB(const PackedDib* dib, unsigned colours, int option);

// A new palette from dib's colour table, one entry per table entry in order,
// owned by the caller (delete it), or null when dib has no colour table
// (code kImgLibBadArgument).
platform::Palette* CreateDIBPalette(const PackedDib* dib);

// CreateDIBPalette for a well-formed block this library did not make.
platform::Palette* CreateWellFormedDIBPalette(const PackedDib* dib);

// Releases a block from ReadFileIntoDIB or ReduceDIB. Null is ignored; a
// pointer that is no live block is refused with kImgLibBadArgument.
void DIBFree(PackedDib* dib);

// The code of the last failure on this thread; successful calls leave it as
// it was.
int GetLastImgLibError();

// Layout helpers for readers of a block: the colour table follows the
// header, the rows follow the table.
inline constexpr std::size_t kDibHeaderBytes = sizeof(BitmapInfoHeader);
inline const RgbQuad* dibColourTable(const PackedDib* dib)
{
    return reinterpret_cast<const RgbQuad*>(reinterpret_cast<const std::uint8_t*>(dib) + kDibHeaderBytes);
}
inline RgbQuad* dibColourTable(PackedDib* dib)
{
    return reinterpret_cast<RgbQuad*>(reinterpret_cast<std::uint8_t*>(dib) + kDibHeaderBytes);
}
inline std::uint8_t* dibPixels(PackedDib* dib)
{
    return reinterpret_cast<std::uint8_t*>(dib) + kDibHeaderBytes + 4 * std::size_t(dib->header.biClrUsed);
}
inline const std::uint8_t* dibPixels(const PackedDib* dib)
{
    return reinterpret_cast<const std::uint8_t*>(dib) + kDibHeaderBytes
        + 4 * std::size_t(dib->header.biClrUsed);
}
inline std::size_t dibRowStride(const PackedDib* dib)
{
    const std::size_t bits = std::size_t(dib->header.biWidth) * dib->header.biBitCount;
    return (bits + 31) / 32 * 4;
}
