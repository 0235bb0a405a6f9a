#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imglib/JpegBitReader.h"
#include "imglib/JpegEntropyIndex.h"

namespace imglib {

// The walk over an indexed scan's Huffman codes, an MCU at a time: symbols
// and run lengths are decoded, coefficient values skipped, only the DC
// values followed.

using DcValues = std::array<std::int64_t, JpegEntropyIndex::kMaxComponents>;

// Walks one MCU of the scan that `index` describes (its tables, components
// and blocks; its row starts unused). Each component's DC value after
// prediction goes on in `dc`; where `first` is given, the DC value of each
// component's first block of the MCU goes into it. False for a code no
// table has, a run past a block's end, or a bit read past the data.
bool walkMcu(JpegBitReader& reader, const JpegEntropyIndex& index, DcValues& dc, DcValues* first);

// The row start at the reader's next bit (its DC values left 0), where the
// reader began `startBit` bits into its first byte after `bitsBefore` bits
// of the scan. `floor` is where the scan's data begins.
JpegEntropyIndex::RowStart rowStartAt(
    const JpegBitReader& reader, std::size_t floor, std::uint64_t bitsBefore, unsigned startBit);

} // namespace imglib
