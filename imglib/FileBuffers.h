#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// The buffers whole picture files are read into: page memory (mapPages).
// While a block is live (a show is on) the last buffer given back is kept
// as the spare and serves the next file it fits, so that reading the next
// picture neither maps nor faults in fresh pages; the spare goes back to the
// system with the last live block (BlockPool::keepsFileSpare says when), and
// is never kept over kMaxSpareFileBytes.
inline constexpr std::size_t kMaxSpareFileBytes = std::size_t(64) << 20;

// A buffer of at least `bytes` bytes, its contents unspecified, with the size
// mapped for it in `mappedBytes`; null when the memory cannot be had.
std::uint8_t* acquireFileBuffer(std::size_t bytes, std::size_t& mappedBytes);

// Gives back a buffer from acquireFileBuffer.
void releaseFileBuffer(std::uint8_t* buffer, std::size_t mappedBytes);

// Unmaps the spare, if any.
void dropSpareFileBuffer();

// The bytes mapped for the spare, 0 when there is none.
std::size_t spareFileBufferBytes();

} // namespace imglib
