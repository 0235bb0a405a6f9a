#include "imglib/BlockPool.h"

#include <cstdint>
#include <new>
#include <utility>

#include "imglib/FileBuffers.h"
#include "imglib/PageMemory.h"

namespace imglib {

namespace {

constexpr std::size_t kPageBytes = 4096;

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

// Sits right in front of the header; its size puts the header at byte 24 of
// the mapping and so the rows of a 32-bit block on a 64-byte boundary.
struct BlockPool::Prefix {
    std::uint64_t mappedBytes;
    std::uint64_t reserved[2];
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
    std::lock_guard lock(mutex_);
    return dib != nullptr && live_.count(dib) != 0;
}

bool BlockPool::keepsFileSpare()
{
    std::lock_guard lock(mutex_);
    return !live_.empty() || memory_ != nullptr;
}

bool BlockPool::fits(const Prefix* spare, std::size_t bytes)
{
    // A spare much larger than the request would keep its unused pages
    // resident for as long as the picture lives.
    const std::size_t capacity = spare->mappedBytes - sizeof(Prefix);
    return capacity >= bytes && capacity - bytes <= capacity / kSpareSlackDivisor;
}

void BlockPool::useMemory(BlockMemory* memory)
{
    dropSpare();
    memory_ = memory;
}

void* BlockPool::map(std::size_t bytes) const
{
    return memory_ != nullptr ? memory_->map(bytes) : mapPages(bytes);
}

void BlockPool::unmap(Prefix* prefix) const
{
    if (memory_ != nullptr)
        memory_->unmap(prefix, prefix->mappedBytes);
    else
        unmapPages(prefix, prefix->mappedBytes);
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
        block = static_cast<Prefix*>(map(mapped));
        if (block == nullptr)
            return nullptr;
        block->mappedBytes = mapped;
    }
    auto* dib = reinterpret_cast<PackedDib*>(block + 1);
    try {
        std::lock_guard lock(mutex_);
        live_.insert(dib);
    } catch (const std::bad_alloc&) {
        unmap(block);
        return nullptr;
    }
    return dib;
}

void BlockPool::release(PackedDib* dib)
{
    Prefix* block = prefixOf(dib);
    Prefix* unmapped = nullptr;
    {
        std::lock_guard lock(mutex_);
        live_.erase(dib);
        if (live_.empty()) {
            // Nothing is on the screen any more (the show has ended): the
            // memory goes back to the system, the spare with it.
            unmapped = std::exchange(spare_, nullptr);
        } else if (memory_ == nullptr && block->mappedBytes - sizeof(Prefix) <= kMaxSpareBytes) {
            unmapped = std::exchange(spare_, block);
            block = nullptr;
        }
    }
    if (unmapped != nullptr)
        unmap(unmapped);
    if (block != nullptr)
        unmap(block);
    if (!keepsFileSpare())
        dropSpareFileBuffer();
}

std::size_t BlockPool::spareBytes()
{
    std::lock_guard lock(mutex_);
    return spare_ == nullptr ? 0 : spare_->mappedBytes;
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
