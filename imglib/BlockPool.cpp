#include "imglib/BlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define IMGLIB_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGLIB_HEAP_BLOCKS 1
#endif
#endif

namespace imglib {

namespace {

constexpr std::uint64_t kLiveMagic = 0x4c554d41524f4442ull; // "LUMARODB"
constexpr std::uint64_t kFreeMagic = 0x46524545424c4f43ull;
constexpr std::size_t kPageBytes = 4096;

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

#ifdef IMGLIB_HEAP_BLOCKS
// Under the address sanitizer blocks come from the heap, so that a read or
// write past a block's end is caught instead of landing in the mapping's slack.
void* mapBytes(std::size_t bytes)
{
    return std::malloc(bytes);
}

void unmapBytes(void* start, std::size_t)
{
    std::free(start);
}
#else
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Large blocks start on a huge-page boundary so the kernel can back them with
// 2 MiB pages: a fresh 96 MB block then costs a few dozen faults, not 24,000.
void* mapBytes(std::size_t bytes)
{
    if (bytes < kHugePageBytes) {
        void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return start == MAP_FAILED ? nullptr : start;
    }
    const std::size_t span = bytes + kHugePageBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(first, kHugePageBytes);
    if (aligned > first)
        munmap(raw, aligned - first);
    const std::uintptr_t end = aligned + bytes;
    if (first + span > end)
        munmap(reinterpret_cast<void*>(end), first + span - end);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmapBytes(void* start, std::size_t bytes)
{
    munmap(start, bytes);
}
#endif

} // namespace

// Sits right in front of the header; its size puts the header at byte 24 of
// the mapping and so the rows of a 32-bit block on a 64-byte boundary.
struct BlockPool::Prefix {
    std::uint64_t magic;
    std::uint64_t mappedBytes;
    std::uint64_t reserved;
};

BlockPool& BlockPool::instance()
{
    static BlockPool pool;
    return pool;
}

BlockPool::~BlockPool()
{
    dropSpare();
}

BlockPool::Prefix* BlockPool::prefixOf(const PackedDib* dib)
{
    static_assert(sizeof(Prefix) == 24);
    return reinterpret_cast<Prefix*>(
        const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(dib)) - sizeof(Prefix));
}

bool BlockPool::isBlock(const PackedDib* dib)
{
    return dib != nullptr && prefixOf(dib)->magic == kLiveMagic;
}

bool BlockPool::fits(const Prefix* spare, std::size_t bytes)
{
    // A spare much larger than the request would keep its unused pages
    // resident for as long as the picture lives.
    const std::size_t capacity = spare->mappedBytes - sizeof(Prefix);
    return capacity >= bytes && capacity - bytes <= capacity / kSpareSlackDivisor;
}

void BlockPool::unmap(Prefix* prefix)
{
    prefix->magic = kFreeMagic;
    unmapBytes(prefix, prefix->mappedBytes);
}

PackedDib* BlockPool::acquire(std::size_t bytes)
{
    Prefix* block = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(block, spare_);
    }
    if (block != nullptr && !fits(block, bytes)) {
        unmap(block);
        block = nullptr;
    }
    if (block == nullptr) {
        const std::size_t mapped = roundUp(bytes + sizeof(Prefix), kPageBytes);
        block = static_cast<Prefix*>(mapBytes(mapped));
        if (block == nullptr)
            return nullptr;
        block->mappedBytes = mapped;
    }
    block->magic = kLiveMagic;
    return reinterpret_cast<PackedDib*>(block + 1);
}

void BlockPool::release(PackedDib* dib)
{
    Prefix* block = prefixOf(dib);
    block->magic = kFreeMagic;
    if (block->mappedBytes - sizeof(Prefix) > kMaxSpareBytes) {
        unmap(block);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        std::swap(block, spare_);
    }
    if (block != nullptr)
        unmap(block);
}

void BlockPool::dropSpare()
{
    Prefix* block = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(block, spare_);
    }
    if (block != nullptr)
        unmap(block);
}

} // namespace imglib
