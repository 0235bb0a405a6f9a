#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_set>

#include "imglib/ImgLib.h"

namespace imglib {

// A spare block is reused for a request that leaves at most this fraction
// (one part in kSpareSlackDivisor) of it unused.
inline constexpr std::size_t kSpareSlackDivisor = 4;
// Larger blocks are unmapped on release rather than kept as the spare.
inline constexpr std::size_t kMaxSpareBytes = std::size_t(512) << 20;

// Where a process's blocks take their memory from, in place of anonymous
// mappings: a process that hands its blocks to another one (the decoder
// helper) takes them from memory it can share. It recycles blocks itself, so
// the pool keeps no spare of its blocks.
class BlockMemory {
public:
    virtual ~BlockMemory() = default;
    // `bytes` (whole pages) of writable memory, contents unspecified, or null
    // when it cannot be had. Called from any thread that makes a block.
    virtual void* map(std::size_t bytes) = 0;
    // Gives back memory from map(); `bytes` is what was asked for.
    virtual void unmap(void* start, std::size_t bytes) = 0;

protected:
    BlockMemory() = default;
    BlockMemory(const BlockMemory&) = default;
    BlockMemory& operator=(const BlockMemory&) = default;
};

// The memory behind every PackedDib. Each block is its own anonymous mapping
// with a small private prefix in front of the header that records the
// mapping's size; the pool knows its live blocks by their addresses, so a
// pointer is told without reading any memory it points near. DIBFree hands a
// block back here. While another block is still live (the picture on the
// screen while the next one replaces it) the pool keeps the released block as
// its one spare and gives it to the next request it fits, so a slide show of
// same-sized photographs does not pay for fresh pages on every picture. The
// release of the last live block (the end of a show) returns that block and
// the spare to the system, so the process shrinks back to its idle size.
class BlockPool {
public:
    static BlockPool& instance();

    // A block with room for `bytes` bytes from the header on, or null when the
    // memory cannot be had. The contents are unspecified.
    PackedDib* acquire(std::size_t bytes);

    // Takes back a block from acquire(). While other blocks are live it
    // becomes the spare (the previous spare is unmapped) unless it is larger
    // than kMaxSpareBytes; the last live block is unmapped, and the spare
    // with it.
    void release(PackedDib* dib);

    // True for a pointer that acquire() handed out and that is not released.
    bool isBlock(const PackedDib* dib);

    // Unmaps the spare block, if any.
    void dropSpare();
    // True while the spare file buffer (FileBuffers.h) is worth keeping:
    // blocks are live, or blocks come from a BlockMemory (the decoder
    // helper, which releases each block as it hands it over, and drops the
    // spare itself once the program holds none of its pictures).
    bool keepsFileSpare();

    // Makes every block from now on in `memory` (null: anonymous mappings).
    // Set it once, before any block is made; it must outlive every block.
    void useMemory(BlockMemory* memory);

    // The bytes mapped for the spare block, 0 when there is none.
    std::size_t spareBytes();

    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

private:
    BlockPool() = default;
    ~BlockPool();

    struct Prefix;
    static Prefix* prefixOf(const PackedDib* dib);
    static bool fits(const Prefix* spare, std::size_t bytes);
    void unmap(Prefix* prefix) const;
    void* map(std::size_t bytes) const;

    std::mutex mutex_;
    BlockMemory* memory_ = nullptr;
    Prefix* spare_ = nullptr;
    std::unordered_set<const PackedDib*> live_;
};

} // namespace imglib
