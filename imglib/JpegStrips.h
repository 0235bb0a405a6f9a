#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace imglib {

// Where a JPEG can be cut into horizontal strips that decode apart.
//
// A sequential (baseline or extended Huffman) 8-bit JPEG of one scan with a
// restart interval resets its entropy decoder at every restart marker, so a
// stretch of the data between two markers can be decoded without what comes
// before it. Where a restart interval begins a row of MCUs, the header (its
// frame height made that of the strip) followed by the data of some whole
// rows of MCUs, its markers read as numbered from the first, is a JPEG of
// those rows. Decoded with one row of MCUs of context above and below
// (fancy upsampling reads the chroma rows either side), its rows are those of
// the whole picture bit for bit.
//
// Files without restart markers are cut from an index of where their rows
// of MCUs begin (JpegEntropyIndex.h), into strips of the same geometry.
struct JpegStripGeometry {
    std::uint32_t height = 0; // in pixels
    std::uint32_t mcuHeight = 0; // in pixels
    std::uint32_t mcuRows = 0;
    // The rows of MCUs at which a strip can begin, ascending, the first 0.
    std::vector<std::uint32_t> rows;
};

struct JpegStripMap : JpegStripGeometry {
    std::size_t headerBytes = 0; // start of image to the end of the scan header
    std::size_t heightOffset = 0; // the frame header's 16-bit height
    // For each of `rows` (those at which a restart interval begins), the
    // offset in the file at which that interval's entropy data starts. The
    // data of rows [rows[i], rows[j]) ends where interval rows[j] is
    // announced (its marker), or at `dataEnd` for the last row.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> markerBefore; // the marker's offset, per entry
    std::vector<std::uint32_t> intervals; // the interval's number, per entry
    std::size_t dataEnd = 0; // the end-of-image marker
};

// The map of the JPEG in [jpeg, jpeg + size), or nothing when it cannot be
// cut: not one sequential 8-bit scan of every component, no restart
// interval, a restart marker missing or out of place, fill bytes before a
// marker, no end-of-image marker right after the scan. Reads only within the
// bytes.
std::optional<JpegStripMap> mapJpegStrips(const std::uint8_t* jpeg, std::size_t size);

// One strip: the rows of MCUs [decodeFirst, decodeEnd) are decoded, the
// picture rows [keepFirst, keepEnd) of them kept (in pixels, of the whole
// picture).
struct JpegStrip {
    std::uint32_t decodeFirst = 0;
    std::uint32_t decodeEnd = 0;
    std::uint32_t keepFirst = 0;
    std::uint32_t keepEnd = 0;
};

// At most `count` strips that together keep every row once, in order, each
// decoding one row of MCUs above and below what it keeps where the picture
// has one. Fewer where strips can begin too seldom; one strip (the whole
// picture) at the least.
std::vector<JpegStrip> cutJpegStrips(const JpegStripGeometry& map, unsigned count);

// Where the JPEG of `strip` comes from in the file, so that a decoder can
// read it without a copy: the header up to `map.heightOffset`, the strip's
// height (2 bytes, big-endian), the rest of the header, the entropy data
// [dataBegin, dataEnd) of its rows, an end-of-image marker. The data keeps
// the file's restart markers: the strip's n-th is numbered
// (n + firstRestart) % 8 where a JPEG of its own would number it n % 8.
struct JpegStripBytes {
    std::uint32_t height = 0; // in pixels, that of the rows decoded
    std::size_t dataBegin = 0;
    std::size_t dataEnd = 0;
    unsigned firstRestart = 0;
};

JpegStripBytes jpegStripBytes(const JpegStripMap& map, const JpegStrip& strip);

} // namespace imglib
