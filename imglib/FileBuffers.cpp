#include "imglib/FileBuffers.h"

#include <mutex>
#include <utility>

#include "imglib/BlockPool.h"
#include "imglib/PageMemory.h"

namespace imglib {

namespace {

constexpr std::size_t kMappingUnit = std::size_t(64) << 10;
// Room mapped beyond the file, so that the next picture's file, a little
// larger, fits too; pages never written are never resident.
constexpr std::size_t kHeadroomDivisor = 8;
// A spare much larger than the file would keep its pages resident for
// nothing while the file is read.
constexpr std::size_t kSlackDivisor = 4;

struct Spare {
    std::mutex mutex;
    std::uint8_t* buffer = nullptr;
    std::size_t mappedBytes = 0;
};

// Never destroyed: a block released while the process exits (a static
// holder) still finds it.
Spare& spare()
{
    static Spare& theSpare = *new Spare;
    return theSpare;
}

bool fits(std::size_t mappedBytes, std::size_t bytes)
{
    return mappedBytes >= bytes && mappedBytes - bytes <= mappedBytes / kSlackDivisor;
}

} // namespace

std::uint8_t* acquireFileBuffer(std::size_t bytes, std::size_t& mappedBytes)
{
    std::uint8_t* buffer = nullptr;
    std::size_t mapped = 0;
    {
        std::lock_guard lock(spare().mutex);
        buffer = std::exchange(spare().buffer, nullptr);
        mapped = std::exchange(spare().mappedBytes, 0);
    }
    if (buffer != nullptr && fits(mapped, bytes)) {
        mappedBytes = mapped;
        return buffer;
    }
    if (buffer != nullptr)
        unmapPages(buffer, mapped);
    mapped = (bytes + bytes / kHeadroomDivisor + kMappingUnit - 1) / kMappingUnit * kMappingUnit;
    buffer = static_cast<std::uint8_t*>(mapPages(mapped));
    mappedBytes = buffer != nullptr ? mapped : 0;
    return buffer;
}

void releaseFileBuffer(std::uint8_t* buffer, std::size_t mappedBytes)
{
    if (buffer == nullptr)
        return;
    if (mappedBytes <= kMaxSpareFileBytes && BlockPool::instance().keepsFileSpare()) {
        std::lock_guard lock(spare().mutex);
        std::swap(buffer, spare().buffer);
        std::swap(mappedBytes, spare().mappedBytes);
    }
    if (buffer != nullptr)
        unmapPages(buffer, mappedBytes);
}

void dropSpareFileBuffer()
{
    std::uint8_t* buffer = nullptr;
    std::size_t mapped = 0;
    {
        std::lock_guard lock(spare().mutex);
        buffer = std::exchange(spare().buffer, nullptr);
        mapped = std::exchange(spare().mappedBytes, 0);
    }
    if (buffer != nullptr)
        unmapPages(buffer, mapped);
}

std::size_t spareFileBufferBytes()
{
    std::lock_guard lock(spare().mutex);
    return spare().mappedBytes;
}

} // namespace imglib
