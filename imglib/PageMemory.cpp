#include "imglib/PageMemory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define IMGLIB_HEAP_PAGES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGLIB_HEAP_PAGES 1
#endif
#endif

namespace imglib {

#ifdef IMGLIB_HEAP_PAGES
void* mapPages(std::size_t bytes)
{
    return std::calloc(1, bytes);
}

void unmapPages(void* start, std::size_t)
{
    std::free(start);
}
#else
namespace {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

void* mapPages(std::size_t bytes)
{
    if (bytes < kHugePageBytes) {
        void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return start == MAP_FAILED ? nullptr : start;
    }
    const std::size_t span = bytes + kHugePageBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    // Pointers are moved by offsets, never made from integers, so that the
    // compiler keeps track of where they point.
    auto* const first = static_cast<char*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    char* const aligned = first + (roundUp(address, kHugePageBytes) - address);
    if (aligned > first)
        munmap(first, std::size_t(aligned - first));
    char* const end = aligned + roundUp(bytes, 4096);
    if (first + span > end)
        munmap(end, std::size_t(first + span - end));
    // On a huge-page boundary, so that a system that hands out huge pages
    // unasked can. They are not asked for: where asked-for huge pages are
    // compacted on demand, filling a fresh 96 MB block took from 2 to
    // 185 ms, against a steady 22 to 25 ms in small pages, and the stall fell
    // on the first slide of a show.
    return aligned;
}

void unmapPages(void* start, std::size_t bytes)
{
    munmap(start, bytes);
}
#endif

} // namespace imglib
