#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imglib/JpegBitReader.h"
#include "imglib/JpegEntropyIndex.h"
#include "imglib/JpegStrips.h"

namespace imglib {

// The JPEG of `strip` (cut from `index`, see cutJpegStrips) of the JPEG
// `jpeg` that `index` was made from: the header with the strip's height,
// the entropy data of its rows shifted to begin a byte, the first DC value
// of each component coded as it stands (a decoder begins predicting from
// 0), an end-of-image marker. Reads only the bytes the index points into.
std::vector<std::uint8_t> jpegOfIndexedStrip(
    const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip);

// The same JPEG a piece at a time, so that a decoder can read it without
// all of it in memory. Refers to `jpeg` and `index`, which outlive it.
class JpegIndexedStripStream {
public:
    // The data is given in pieces of at most this many bytes before
    // stuffing (twice as many after, at the worst).
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 16;

    JpegIndexedStripStream(const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip);

    // Appends the next piece to `out`: first the header and the first MCU
    // (at most firstPieceBytes()), then the data, the end-of-image marker
    // with the last. False, `out` as it was, once all is given.
    bool next(std::vector<std::uint8_t>& out);
    std::size_t firstPieceBytes() const;

private:
    // An MCU of at most 10 blocks of 64 codes of at most 31 bits, each
    // byte possibly stuffed.
    static constexpr std::size_t kMaxFirstMcuBytes = 10 * 64 * 31 / 8 * 2 + 16;
    enum class Stage { header, data, done };

    const std::uint8_t* jpeg_;
    const JpegEntropyIndex& index_;
    JpegStrip strip_;
    JpegBitReader reader_;
    std::uint64_t pending_ = 0; // bits not yet written, the low `pendingBits_`
    unsigned pendingBits_ = 0;
    std::uint64_t left_ = 0; // bits of data still to copy
    Stage stage_ = Stage::header;
};

} // namespace imglib
