#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/JpegEntropyIndex.h"

namespace imglib {

// The walk of an entropy index shared among threads. The data is cut into
// chunks at byte offsets; a walk begun at a chunk's first byte, taking it
// for an MCU's first bit, soon falls into step with the true walk (Huffman
// codes synchronise themselves): once both have an MCU begin at the same
// bit, they go on alike. So each chunk is walked on a thread of its own;
// the walk from the previous chunk, which is right, carries on into it
// until it meets an MCU start the chunk's own walk found, and from there
// the chunk's counts of MCUs, bits and DC differences are the true ones
// shifted. A second parallel walk from each of those meeting points then
// records the row starts.
//
// Below this many bytes of data a chunk's walk is over before a thread
// would have started.
inline constexpr std::size_t kMinIndexChunkBytes = std::size_t(1) << 17;

// Fills `index.rowStarts` (one per row of MCUs and one where the data of the
// last ends) from the header fields of `index` on up to `threads` threads,
// each walking at least `minChunkBytes` of the data, and returns true;
// false, with `rowStarts` as it may be, where the data is too small to share
// out, `threads` is below 2, or a chunk's walk never fell into step: the
// serial walk then decides. Reads only within [jpeg, jpeg + size).
bool walkInParallel(const std::uint8_t* jpeg, std::size_t size, JpegEntropyIndex& index, unsigned threads,
    std::size_t minChunkBytes = kMinIndexChunkBytes);

} // namespace imglib
