/*
 * Finds where a JPEG's entropy data can be cut and plans strips that can be decoded independently.
 * mapJpegStrips parses the header, checks every restart marker and records the rows of MCUs that
 * begin with a restart interval. cutJpegStrips spreads its splits over those rows and widens each
 * strip by its context; jpegStripBytes then turns a strip into file offsets. A strip must be used
 * with the map it was cut from, since its decode bounds are looked up there.
 */
#include "imglib/JpegStrips.h"

#include <algorithm>
#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStuffed = 0x00;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr unsigned kRestartNumbers = 8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kExtendedSequential = 0xC1;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kExtension = 0xC8;
constexpr std::uint8_t kArithmeticConditioning = 0xCC;
constexpr std::size_t kStartOfImageBytes = 2;
constexpr std::uint32_t kBlockSide = 8;
constexpr std::uint8_t kPrecision = 8;
constexpr std::size_t kMaxComponents = 4;

std::uint32_t readBigEndian16(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 8 | at[1];
}

bool isRestart(std::uint8_t marker)
{
    return marker >= kFirstRestart && marker <= kLastRestart;
}

// Frame types such as progressive (0xC2), which cannot be cut this way. The Huffman table,
// extension and arithmetic conditioning codes lie in the same range but are not frames, so
// readHeader steps over them.
bool isOtherFrame(std::uint8_t marker)
{
    return marker >= kBaseline && marker <= 0xCF && marker != kBaseline && marker != kExtendedSequential
        && marker != kHuffmanTables && marker != kExtension && marker != kArithmeticConditioning;
}

// Gathered by readHeader. Zero `components` means no frame header has been read yet, zero
// `interval` that no restart interval is in force.
struct Header {
    std::size_t headerBytes = 0;
    std::size_t heightOffset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0;
    std::uint32_t maxHorizontal = 1;
    std::uint32_t maxVertical = 1;
    std::uint32_t interval = 0;
};

// `offset` is the file position of `segment`; the height follows the precision byte, hence offset
// + 1. A second frame header is refused, as is a height or width of zero.
bool readFrame(const std::uint8_t* segment, std::size_t length, std::size_t offset, Header& header)
{
    if (length < 6 || segment[0] != kPrecision || header.components != 0)
        return false;
    header.heightOffset = offset + 1;
    header.height = readBigEndian16(segment + 1);
    header.width = readBigEndian16(segment + 3);
    header.components = segment[5];
    if (header.components == 0 || header.components > kMaxComponents || length < 6 + 3 * header.components)
        return false;
    for (std::size_t c = 0; c < header.components; ++c) {
        // Each component takes three bytes, the second holding its sampling factors: 0x22 means 2
        // across and 2 down.
        const std::uint8_t sampling = segment[6 + 3 * c + 1];
        header.maxHorizontal = std::max<std::uint32_t>(header.maxHorizontal, sampling >> 4);
        header.maxVertical = std::max<std::uint32_t>(header.maxVertical, sampling & 0x0F);
    }
    return header.height > 0 && header.width > 0;
}

// The segments up to the end of the scan header: the frame, the restart
// interval, and a scan of every component.
bool readHeader(const std::uint8_t* jpeg, std::size_t size, Header& header)
{
    std::size_t at = kStartOfImageBytes;
    while (at + 4 <= size) {
        if (jpeg[at] != kMarker)
            return false;
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = readBigEndian16(jpeg + at + 2);
        if (length < 2 || at + 2 + length > size)
            return false;
        const std::uint8_t* segment = jpeg + at + 4;
        const std::size_t contents = length - 2;
        if (marker == kBaseline || marker == kExtendedSequential) {
            if (!readFrame(segment, contents, at + 4, header))
                return false;
        } else if (isOtherFrame(marker) || marker == kEndOfImage) {
            return false;
        } else if (marker == kRestartInterval) {
            if (contents < 2)
                return false;
            // A later interval segment replaces an earlier one, and the value in force at the scan
            // header counts.
            header.interval = readBigEndian16(segment);
        } else if (marker == kStartOfScan) {
            header.headerBytes = at + 2 + length;
            // A scan of fewer components than the frame means that others follow. Further scans
            // after a full one are refused by findRestarts, which accepts no start-of-scan marker
            // in the data.
            return contents >= 1 && header.components != 0 && segment[0] == header.components
                && header.interval != 0;
        }
        at += 2 + length;
    }
    return false;
}

// The offsets of the restart markers in the entropy data, in order and
// numbered as they must be, and where the data ends (the end-of-image
// marker). False for anything else in the data.
bool findRestarts(const std::uint8_t* jpeg, std::size_t size, std::size_t from,
    std::vector<std::size_t>& markers, std::size_t& end)
{
    std::size_t at = from;
    while (at < size) {
        const void* found = std::memchr(jpeg + at, kMarker, size - at);
        if (found == nullptr || static_cast<const std::uint8_t*>(found) + 1 >= jpeg + size)
            return false;
        at = std::size_t(static_cast<const std::uint8_t*>(found) - jpeg);
        const std::uint8_t next = jpeg[at + 1];
        if (next == kEndOfImage) {
            end = at;
            return true;
        }
        if (next != kStuffed) {
            // Restart numbers cycle through 0 to 7, so the tenth marker (nine found before it)
            // must be RST1. Eight markers lost in a row would go unnoticed here; the count check
            // in mapJpegStrips catches that.
            if (!isRestart(next) || std::size_t(next - kFirstRestart) != markers.size() % kRestartNumbers)
                return false;
            markers.push_back(at);
        }
        at += 2;
    }
    return false;
}

// Meaningful only for a row that is in `map.rows`: the search gives the next entry, or the size,
// for any other.
std::size_t indexOfRow(const JpegStripMap& map, std::uint32_t row)
{
    return std::size_t(std::lower_bound(map.rows.begin(), map.rows.end(), row) - map.rows.begin());
}

// The last row at which an interval begins at or before `row`, and the first
// at or after it (mcuRows when none does).
std::uint32_t boundaryAtOrBefore(const JpegStripGeometry& map, std::uint32_t row)
{
    const auto it = std::upper_bound(map.rows.begin(), map.rows.end(), row);
    // Stepping back is valid because `rows` begins with 0, so upper_bound never returns its first
    // entry.
    return *(it - 1);
}

std::uint32_t boundaryAtOrAfter(const JpegStripGeometry& map, std::uint32_t row)
{
    const auto it = std::lower_bound(map.rows.begin(), map.rows.end(), row);
    return it == map.rows.end() ? map.mcuRows : *it;
}

// Keeps MCU rows [first, end) and widens the decoded range to boundaries that take in a whole row
// of context on each side. With boundaries 0, 2, 4, 6 and 8 MCU rows of 16 pixels, keeping [2, 4)
// decodes [0, 6) and keeps pixel rows 32 to 63.
JpegStrip stripKeeping(const JpegStripGeometry& map, std::uint32_t first, std::uint32_t end)
{
    JpegStrip strip;
    strip.decodeFirst = first == 0 ? 0 : boundaryAtOrBefore(map, first - 1);
    strip.decodeEnd = end >= map.mcuRows ? map.mcuRows : boundaryAtOrAfter(map, end + 1);
    strip.keepFirst = first * map.mcuHeight;
    // The last row of MCUs may reach below the picture, so the end is held to its height.
    strip.keepEnd = std::min(end * map.mcuHeight, map.height);
    return strip;
}

} // namespace

std::optional<JpegStripMap> mapJpegStrips(const std::uint8_t* jpeg, std::size_t size)
{
    Header header;
    if (jpeg == nullptr || size < kStartOfImageBytes || !readHeader(jpeg, size, header))
        return std::nullopt;
    // One component is scanned a block at a time whatever its sampling.
    const std::uint32_t mcuWidth = header.components == 1 ? kBlockSide : kBlockSide * header.maxHorizontal;
    const std::uint32_t mcuHeight = header.components == 1 ? kBlockSide : kBlockSide * header.maxVertical;
    const std::uint64_t mcusAcross = (header.width + mcuWidth - 1) / mcuWidth;
    const std::uint32_t mcuRows = (header.height + mcuHeight - 1) / mcuHeight;
    // Rounded up, as the last interval may be short. At 100 x 50 pixels with 16 x 16 MCUs there
    // are 7 across and 4 rows, 28 in all; an interval of 14 gives 2 intervals, so one marker
    // between them.
    const std::uint64_t intervals = (mcusAcross * mcuRows + header.interval - 1) / header.interval;
    JpegStripMap map;
    std::vector<std::size_t> markers;
    if (!findRestarts(jpeg, size, header.headerBytes, markers, map.dataEnd)
        || markers.size() + 1 != intervals)
        return std::nullopt;
    map.headerBytes = header.headerBytes;
    map.heightOffset = header.heightOffset;
    map.height = header.height;
    map.mcuHeight = mcuHeight;
    map.mcuRows = mcuRows;
    for (std::uint32_t row = 0; row < mcuRows; ++row) {
        const std::uint64_t mcu = std::uint64_t(row) * mcusAcross;
        // An interval that begins in the middle of a row is no place to cut. In the 28 MCU example
        // rows 0 and 2 pass (MCUs 0 and 14). Row 0 passes whatever the interval, which gives the
        // lookups their first entry.
        if (mcu % header.interval != 0)
            continue;
        const std::uint64_t interval = mcu / header.interval;
        map.rows.push_back(row);
        map.intervals.push_back(std::uint32_t(interval));
        // markers[i - 1] announces interval i; the first interval has no marker and starts right
        // after the scan header. The data proper starts 2 bytes further on, past the marker
        // itself.
        map.markerBefore.push_back(interval == 0 ? header.headerBytes : markers[interval - 1]);
        map.starts.push_back(interval == 0 ? header.headerBytes : markers[interval - 1] + 2);
    }
    return map;
}

std::vector<JpegStrip> cutJpegStrips(const JpegStripGeometry& map, unsigned count)
{
    std::vector<std::uint32_t> splits { 0 };
    for (unsigned i = 1; i < count; ++i) {
        // An even split moved down to the next boundary. For 8 rows, boundaries 0, 2, 4, 6 and a
        // count of 3, the targets 2 and 5 become 2 and 6.
        const std::uint32_t split
            = boundaryAtOrAfter(map, std::uint32_t(std::uint64_t(map.mcuRows) * i / count));
        // Splits that fall on the same boundary or on the picture's end are dropped, so no strip
        // is empty. A count of 0 or 1 leaves the whole picture as one strip.
        if (split > splits.back() && split < map.mcuRows)
            splits.push_back(split);
    }
    splits.push_back(map.mcuRows);
    std::vector<JpegStrip> strips;
    for (std::size_t i = 0; i + 1 < splits.size(); ++i)
        strips.push_back(stripKeeping(map, splits[i], splits[i + 1]));
    return strips;
}

JpegStripBytes jpegStripBytes(const JpegStripMap& map, const JpegStrip& strip)
{
    const std::size_t first = indexOfRow(map, strip.decodeFirst);
    JpegStripBytes bytes;
    // Covers the context rows too, as the decoder must see the height of all it decodes. For a
    // picture 120 rows high with MCUs of 16, rows [4, 8) give 120 - 64 = 56.
    bytes.height = std::min(strip.decodeEnd * map.mcuHeight, map.height) - strip.decodeFirst * map.mcuHeight;
    bytes.dataBegin = map.starts[first];
    // Ends before the marker that announces the next interval, so the end-of-image marker follows
    // the last row's data directly.
    bytes.dataEnd
        = strip.decodeEnd >= map.mcuRows ? map.dataEnd : map.markerBefore[indexOfRow(map, strip.decodeEnd)];
    // The marker that ends interval i is numbered i % 8: a strip starting at interval 13 meets
    // RST5 first.
    bytes.firstRestart = map.intervals[first] % kRestartNumbers;
    return bytes;
}

} // namespace imglib
