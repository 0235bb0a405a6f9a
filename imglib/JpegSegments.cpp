/*
 * Walks a JPEG's header, each segment's length leading to the next marker, and lends each payload
 * to a callback that can end the walk by returning false. Nothing is copied, so a payload is valid
 * only as long as the file's bytes.
 */
#include "imglib/JpegSegments.h"

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kTemporary = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;

bool carriesNoLength(std::uint8_t marker)
{
    return marker == kTemporary || (marker >= kFirstRestart && marker <= kLastRestart);
}

} // namespace

void forEachJpegSegment(
    const std::uint8_t* jpeg, std::size_t size, const std::function<bool(const JpegSegment&)>& visit)
{
    std::size_t at = 2; // past the start-of-image marker
    while (at + 4 <= size && jpeg[at] == kMarker) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == kMarker) {
            ++at; // a fill byte before the marker
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            return;
        if (carriesNoLength(marker)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // The length counts its own two bytes, so less than 2 is malformed; the loop condition
        // keeps `size - at - 2` from wrapping.
        if (length < 2 || length > size - at - 2)
            return;
        if (!visit(JpegSegment { marker, jpeg + at + 4, length - 2 }))
            return;
        at += 2 + length;
    }
}

} // namespace imglib
