/*
 * Hops from one 0xFF to the next to count start-of-scan markers without decoding anything. A
 * segment is jumped whole by its length, so 0xFF bytes in its payload are not taken for markers;
 * entropy data has no length, so the search simply runs on through it.
 */
#include "imglib/JpegScans.h"

#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStuffedZero = 0x00;
constexpr std::uint8_t kTemporary = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

bool carriesNoLength(std::uint8_t marker)
{
    return marker == kStuffedZero || marker == kTemporary
        || (marker >= kFirstRestart && marker <= kLastRestart);
}

} // namespace

std::uint64_t countJpegScans(const std::uint8_t* jpeg, std::size_t size, std::uint64_t stopAfter)
{
    std::uint64_t scans = 0;
    std::size_t at = 2; // past the start-of-image marker
    while (at + 1 < size) {
        const void* next = std::memchr(jpeg + at, kMarker, size - at);
        if (next == nullptr)
            break;
        at = std::size_t(static_cast<const std::uint8_t*>(next) - jpeg);
        if (at + 1 >= size)
            break;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == kMarker || carriesNoLength(marker)) {
            // Of two 0xFF in a row only the first is passed, since the second may begin the
            // marker: FF FF DA still counts as a scan.
            at += marker == kMarker ? 1 : 2;
            continue;
        }
        if (marker == kEndOfImage || at + 4 > size)
            break;
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || length > size - at - 2)
            break;
        // Raised before the test, so a result of stopAfter + 1 means the limit was passed.
        if (marker == kStartOfScan && ++scans > stopAfter)
            break;
        at += 2 + length;
    }
    return scans;
}

} // namespace imglib
