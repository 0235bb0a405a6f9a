#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// What decoding a HEIF file's primary picture will make, from the codecs' own
// configurations of every item it is made of, not from the sizes the file's
// 'ispe' boxes claim: the decoder allocates by its configuration, whatever
// the boxes say.
namespace imglib {

// How many tiles of a grid libheif is allowed to decode at once (its own
// default): the tiles in flight count into the working memory.
inline constexpr int kHeifTilesInFlight = 4;

struct HeifDecodeCost {
    // The primary item as it is decoded, before any rotation or crop: the
    // larger of its coded and claimed sizes, or a grid's or overlay's canvas.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // The largest width and height of any item decoded.
    std::uint64_t widest = 0;
    std::uint64_t tallest = 0;
    // Pixels of every item decoded, tiles and auxiliary pictures (alpha,
    // depth) included, each item at least as many as its decoder's set-up
    // costs (512 x 512): the decoders' work.
    std::uint64_t decodedPixels = 0;
    // Bytes of decoded planes held at once: each whole item's (the decoder's
    // picture and libheif's copy of it), a grid's canvas, and the largest
    // tiles in flight.
    std::uint64_t planeBytes = 0;
};

// The cost of the primary picture of the HEIF file in [data, data + size):
// the primary item, the items it is derived from (the tiles of a grid, the
// layers of an overlay) and the auxiliary items that refer to them, each an
// HEVC ('hvc1') or AV1 ('av01') item sized by the largest sequence parameter
// set or sequence header its configuration box and its own data carry
// (CodecConfig); items of other codecs by their claimed size. Nothing when
// the structure cannot be read or an HEVC or AV1 item needed carries no
// configuration that can be: its size cannot be known before it is decoded.
// A file of more items than are read (2^17) costs their decoders' set-up
// alone, beyond any budget.
// Reads only within the range.
std::optional<HeifDecodeCost> heifDecodeCost(const std::uint8_t* data, std::size_t size);

// The check to make before libheif decodes anything: kImgLibUnsupported
// when the cost cannot be known; kImgLibOutOfMemory when an item is wider or
// taller than the library's largest picture, when the pixels decoded exceed
// the pixel budget, or when the decoded primary's block, its planes and the
// interleaved picture libheif converts them into do not fit in the budget;
// kImgLibNoError otherwise.
int checkHeifDecodeCost(const std::uint8_t* data, std::size_t size);

} // namespace imglib
