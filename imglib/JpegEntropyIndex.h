#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imglib/JpegHuffman.h"
#include "imglib/JpegStrips.h"

namespace imglib {

// Where each row of MCUs begins in the entropy-coded data of a JPEG without
// restart markers, found by one pass over its Huffman codes (no
// dequantisation, no transform), so that strips of it can be decoded apart.
//
// Indexed are files of one sequential (baseline or extended) 8-bit Huffman
// scan of every component, in frame order, without restart interval, whose
// every table is defined in the file, whose data decodes to whole MCUs
// without a bad code, a run past the block's end or a bit missing, and whose
// data ends in the end-of-image marker.
struct JpegEntropyIndex : JpegStripGeometry {
    static constexpr std::size_t kMaxComponents = 4;

    // The start of a row of MCUs: the offset of the byte holding its first
    // bit and that bit's place (0 the first); the bits of data before it
    // (stuffing not counted); and, for each component, the DC value of its
    // first block in the row's first MCU (after prediction).
    struct RowStart {
        std::size_t offset = 0;
        unsigned bit = 0;
        std::uint64_t bitsBefore = 0;
        std::array<std::int64_t, kMaxComponents> firstDc {};
    };

    std::size_t headerBytes = 0; // start of image to the end of the scan header
    std::size_t heightOffset = 0; // the frame header's 16-bit height
    std::size_t dataEnd = 0; // the end-of-image marker
    std::uint64_t mcusAcross = 0; // MCUs in a row
    std::size_t components = 0;
    // Per component in scan order: blocks in an MCU, its tables' numbers.
    std::array<unsigned, kMaxComponents> blocks {};
    std::array<unsigned, kMaxComponents> dcTable {};
    std::array<unsigned, kMaxComponents> acTable {};
    std::array<JpegHuffmanTable, 4> dcTables;
    std::array<JpegHuffmanTable, 4> acTables;
    // One entry per row of MCUs, and one more where the data of the last
    // ends (its DC values unused).
    std::vector<RowStart> rowStarts;
};

// The index of the JPEG in [jpeg, jpeg + size), or nothing for a file it
// does not hold (see above): that file is decoded in one pass. `rows` (from
// JpegStripGeometry) lists the rows at which a strip can begin: the first,
// and each whose first DC values can be coded as they stand with the file's
// own DC tables. The walk is shared among up to `threads` threads where the
// data is large enough (JpegParallelIndex.h). Reads only within the bytes;
// its time is bounded by the size of the data.
std::optional<JpegEntropyIndex> indexJpegEntropy(
    const std::uint8_t* jpeg, std::size_t size, unsigned threads = 1);

} // namespace imglib
