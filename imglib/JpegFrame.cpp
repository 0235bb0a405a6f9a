/*
 * Estimates the coefficient memory of a JPEG from its headers alone. jpegCoefficientBytes steps
 * from marker to marker, keeps the first frame header in a Frame and decides at the first scan
 * header whether the whole picture has to be buffered. Only then does coefficientBytes turn the
 * frame's size and sampling factors into a byte count.
 */
#include "imglib/JpegFrame.h"

#include <algorithm>
#include <array>

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kFirstFrameMarker = 0xC0;
constexpr std::uint8_t kLastFrameMarker = 0xCF;
// Among the markers C0 to CF these three are no frame headers.
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kExtension = 0xC8;
constexpr std::uint8_t kArithmeticConditioning = 0xCC;
constexpr std::uint8_t kStandalone[] = { 0x01, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8 };
constexpr std::size_t kMaxComponents = 4;
constexpr std::uint64_t kBlockSide = 8;
constexpr std::uint64_t kCoefficientBytesPerBlock = std::uint64_t { 64 } * 2;

struct Frame {
    bool progressive = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::size_t components = 0;
    std::array<std::uint64_t, kMaxComponents> horizontal {};
    std::array<std::uint64_t, kMaxComponents> vertical {};
};

bool isFrameHeader(std::uint8_t marker)
{
    return marker >= kFirstFrameMarker && marker <= kLastFrameMarker && marker != kHuffmanTables
        && marker != kExtension && marker != kArithmeticConditioning;
}

bool isProgressive(std::uint8_t marker)
{
    return (marker & 0x03) == 0x02; // C2, C6, CA, CE
}

bool isStandalone(std::uint8_t marker)
{
    return std::find(std::begin(kStandalone), std::end(kStandalone), marker) != std::end(kStandalone);
}

bool readFrame(const std::uint8_t* segment, std::size_t length, std::uint8_t marker, Frame& frame)
{
    // Six bytes come before the component list: precision (not used here), height, width and the
    // component count. The length passed in leaves out the segment's own two length bytes.
    if (length < 6)
        return false;
    frame.progressive = isProgressive(marker);
    frame.height = std::uint64_t(segment[1]) << 8 | segment[2];
    frame.width = std::uint64_t(segment[3]) << 8 | segment[4];
    frame.components = segment[5];
    if (frame.components == 0 || frame.components > kMaxComponents || length < 6 + 3 * frame.components)
        return false;
    for (std::size_t c = 0; c < frame.components; ++c) {
        const std::uint8_t sampling = segment[6 + 3 * c + 1];
        // Each component takes three bytes, the second holding both sampling factors. A factor of
        // 0 is raised to 1, since the factors serve as divisors later.
        frame.horizontal[c] = std::max<std::uint64_t>(1, sampling >> 4);
        frame.vertical[c] = std::max<std::uint64_t>(1, sampling & 0x0F);
    }
    return true;
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

std::uint64_t coefficientBytes(const Frame& frame)
{
    // Entries past the last component are 0 and do not affect the maximum.
    const std::uint64_t maxHorizontal = *std::max_element(frame.horizontal.begin(), frame.horizontal.end());
    const std::uint64_t maxVertical = *std::max_element(frame.vertical.begin(), frame.vertical.end());
    std::uint64_t bytes = 0;
    for (std::size_t c = 0; c < frame.components; ++c) {
        // For width 100 and factors 2, 1, 1 the first component has (200 + 15) / 16 = 13 blocks
        // across, padded to 14, and the others 7: seven MCUs each.
        const std::uint64_t across = (frame.width * frame.horizontal[c] + maxHorizontal * kBlockSide - 1)
            / (maxHorizontal * kBlockSide);
        const std::uint64_t down
            = (frame.height * frame.vertical[c] + maxVertical * kBlockSide - 1) / (maxVertical * kBlockSide);
        bytes += roundUp(across, frame.horizontal[c]) * roundUp(down, frame.vertical[c])
            * kCoefficientBytesPerBlock;
    }
    return bytes;
}

} // namespace

std::uint64_t jpegCoefficientBytes(const std::uint8_t* jpeg, std::size_t size)
{
    Frame frame;
    bool haveFrame = false;
    // The two bytes of the start-of-image marker are passed over unchecked.
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (jpeg[at] != kMarker) {
            ++at;
            continue;
        }
        const std::uint8_t marker = jpeg[at + 1];
        // A repeated 0xFF is fill, so one byte is passed and the last 0xFF pairs with the marker
        // code. Standalone markers have no length field to read.
        if (marker == kMarker || isStandalone(marker)) {
            at += marker == kMarker ? 1 : 2;
            continue;
        }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // The length counts its own two bytes; a smaller one would make length - 2 wrap around
        // below.
        if (length < 2 || at + 2 + length > size)
            return 0;
        const std::uint8_t* segment = jpeg + at + 4;
        if (isFrameHeader(marker) && !haveFrame) {
            if (!readFrame(segment, length - 2, marker, frame))
                return 0;
            haveFrame = true;
        }
        if (marker == kStartOfScan) {
            // A length of 3 is the least that holds the scan's component count, read next.
            if (!haveFrame || length < 3)
                return 0;
            const bool everyComponent = segment[0] == frame.components;
            return frame.progressive || !everyComponent ? coefficientBytes(frame) : 0;
        }
        at += 2 + length;
    }
    return 0;
}

} // namespace imglib
