/*
 * Indexes the entropy-coded data of a single-scan, 8-bit sequential Huffman JPEG without restart
 * intervals, recording where each row of MCUs starts and the DC values there. The segments up to
 * the scan are parsed first, then the geometry is computed, the scan is walked (in parallel, or
 * serially if that fails), and the end of the data is checked. The stages fill one shared index
 * and rely on that order: the walk needs the tables, the MCU counts and the offset of the scan's
 * data. Last, the rows at which decoding can begin are listed. A file that falls outside these
 * limits gives no index.
 */
#include "imglib/JpegEntropyIndex.h"

#include <algorithm>

#include "imglib/JpegBitReader.h"
#include "imglib/JpegEntropyWalk.h"
#include "imglib/JpegParallelIndex.h"

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kExtendedSequential = 0xC1;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kExtension = 0xC8;
constexpr std::uint8_t kArithmeticConditioning = 0xCC;
constexpr std::uint8_t kLastFrame = 0xCF;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kNumberOfLines = 0xDC;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kHierarchicalProgression = 0xDE;
constexpr std::uint8_t kExpandReference = 0xDF;
constexpr std::uint8_t kTemporary = 0x01;
constexpr std::size_t kStartOfImageBytes = 2;
constexpr std::uint8_t kPrecision = 8;
constexpr unsigned kBlockSide = 8;
constexpr unsigned kMaxSampling = 4;
// libjpeg's limit on the blocks of one MCU.
constexpr unsigned kMaxBlocksInMcu = 10;
constexpr unsigned kTables = 4;
constexpr unsigned kLastCoefficient = 63;
// The largest DC value a category of libjpeg's baseline tables codes.
constexpr std::int64_t kMaxCodedDc = 2047;

// The caller must have checked that two bytes are there.
std::uint32_t readBigEndian16(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 8 | at[1];
}

struct FrameComponent {
    std::uint8_t id = 0;
    unsigned horizontal = 1;
    unsigned vertical = 1;
};

// What the parser needs only until the scan header is read; what the walk uses goes into the
// index. The `defined` flags let the scan header refuse a table that no earlier segment supplied.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<FrameComponent, JpegEntropyIndex::kMaxComponents> frame {};
    std::array<bool, kTables> dcDefined {};
    std::array<bool, kTables> acDefined {};
    bool haveFrame = false;
};

// `offset` is the place of `segment` in the whole file. The contents are the precision, height,
// width and component count, 6 bytes in all, then 3 bytes per component.
bool readFrame(const std::uint8_t* segment, std::size_t length, std::size_t offset, Header& header,
    JpegEntropyIndex& index)
{
    if (header.haveFrame || length < 6 || segment[0] != kPrecision)
        return false;
    header.haveFrame = true;
    // Skips the precision byte, so this is the file offset of the two height bytes.
    index.heightOffset = offset + 1;
    header.height = readBigEndian16(segment + 1);
    header.width = readBigEndian16(segment + 3);
    index.components = segment[5];
    // The component count is checked before the loop uses it to index `header.frame`. A height of
    // 0 would leave the real one to a later marker, which is refused too.
    if (index.components == 0 || index.components > JpegEntropyIndex::kMaxComponents
        || length < 6 + 3 * index.components || header.height == 0 || header.width == 0)
        return false;
    for (std::size_t c = 0; c < index.components; ++c) {
        FrameComponent& component = header.frame[c];
        component.id = segment[6 + 3 * c];
        // Both factors share one byte, horizontal in the high half: 0x21 is 2 across and 1 down.
        component.horizontal = segment[7 + 3 * c] >> 4;
        component.vertical = segment[7 + 3 * c] & 0x0F;
        if (component.horizontal == 0 || component.horizontal > kMaxSampling || component.vertical == 0
            || component.vertical > kMaxSampling)
            return false;
    }
    return true;
}

// One segment may hold several tables one after another. Each is a byte of kind and number, 16
// counts of codes by length, and then as many symbols as the counts add up to, so a table of 12
// symbols takes 29 bytes.
bool readTables(const std::uint8_t* segment, std::size_t length, Header& header, JpegEntropyIndex& index)
{
    std::size_t at = 0;
    while (at < length) {
        if (length - at < 17)
            return false;
        const unsigned kind = segment[at] >> 4, number = segment[at] & 0x0F;
        if (kind > 1 || number >= kTables)
            return false;
        std::uint8_t counts[16];
        std::size_t count = 0;
        for (std::size_t i = 0; i < 16; ++i)
            count += counts[i] = segment[at + 1 + i];
        // The check for 17 bytes above keeps this subtraction from wrapping round; this one keeps
        // the symbols inside the segment.
        if (count > length - at - 17)
            return false;
        JpegHuffmanTable& table = kind == 0 ? index.dcTables[number] : index.acTables[number];
        if (!table.build(counts, segment + at + 17, count, kind == 0))
            return false;
        (kind == 0 ? header.dcDefined : header.acDefined)[number] = true;
        at += 17 + count;
    }
    return true;
}

// A scan of every component in frame order, over all 64 coefficients at
// full precision, with defined tables.
bool readScan(const std::uint8_t* segment, std::size_t length, const Header& header, JpegEntropyIndex& index)
{
    // The length must match exactly: a count byte, 2 bytes per component and 3 closing bytes, so
    // 10 for three components.
    if (!header.haveFrame || length < 1 || segment[0] != index.components
        || length != 1 + 2 * index.components + 3)
        return false;
    unsigned blocks = 0;
    for (std::size_t c = 0; c < index.components; ++c) {
        const unsigned dc = segment[2 + 2 * c] >> 4, ac = segment[2 + 2 * c] & 0x0F;
        if (segment[1 + 2 * c] != header.frame[c].id || dc >= kTables || ac >= kTables
            || !header.dcDefined[dc] || !header.acDefined[ac])
            return false;
        index.dcTable[c] = dc;
        index.acTable[c] = ac;
        // A scan of one component has one block per MCU, whatever its sampling says. With three
        // components sampled 2x2, 1x1 and 1x1 an MCU holds 4 + 1 + 1 = 6 blocks.
        index.blocks[c] = index.components == 1 ? 1 : header.frame[c].horizontal * header.frame[c].vertical;
        blocks += index.blocks[c];
    }
    // The closing bytes are the first and last coefficient and the bit positions of successive
    // approximation; 0, 63, 0 means whole blocks in one pass.
    const std::uint8_t* spectral = segment + 1 + 2 * index.components;
    return blocks <= kMaxBlocksInMcu && spectral[0] == 0 && spectral[1] == kLastCoefficient
        && spectral[2] == 0;
}

// Progressive, lossless and arithmetic-coded frames are refused because the walk handles
// sequential Huffman data only. Markers 0x01 and 0xD0 to 0xD9 have no length field, so the two
// bytes after them must not be read as one.
bool refusedMarker(std::uint8_t marker)
{
    const bool otherFrame = marker >= kBaseline && marker <= kLastFrame && marker != kBaseline
        && marker != kExtendedSequential && marker != kHuffmanTables && marker != kExtension;
    return otherFrame || marker == kArithmeticConditioning || marker == kNumberOfLines
        || marker == kHierarchicalProgression || marker == kExpandReference
        || (marker >= kFirstRestart && marker <= kEndOfImage) || marker == 0 || marker == kTemporary
        || marker == kMarker;
}

bool readHeader(const std::uint8_t* jpeg, std::size_t size, Header& header, JpegEntropyIndex& index)
{
    std::size_t at = kStartOfImageBytes;
    while (at + 4 <= size) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = readBigEndian16(jpeg + at + 2);
        // The length counts its own two bytes, hence at least 2. The loop condition guarantees
        // four bytes from `at`, so the subtraction cannot wrap round.
        if (jpeg[at] != kMarker || refusedMarker(marker) || length < 2 || length > size - at - 2)
            return false;
        const std::uint8_t* segment = jpeg + at + 4;
        const std::size_t contents = length - 2;
        // Stays true for segments with no branch below, such as application data, which are
        // skipped. A restart interval passes only when it is 0, because the bit reader takes a
        // restart marker for the end of the data.
        bool read = true;
        if (marker == kBaseline || marker == kExtendedSequential)
            read = readFrame(segment, contents, at + 4, header, index);
        else if (marker == kHuffmanTables)
            read = readTables(segment, contents, header, index);
        else if (marker == kRestartInterval)
            read = contents >= 2 && readBigEndian16(segment) == 0;
        else if (marker == kStartOfScan) {
            // The entropy-coded data begins right after the scan header. Parsing stops here, so
            // the frame and the tables must have come before.
            index.headerBytes = at + 2 + length;
            return readScan(segment, contents, header, index);
        }
        if (!read)
            return false;
        at += 2 + length;
    }
    return false;
}

// Partly filled MCUs at the right and bottom edges count as whole ones. With 2x2 sampling, 1920 x
// 1080 has MCUs of 16 x 16, so (1920 + 15) / 16 = 120 across and (1080 + 15) / 16 = 68 rows.
void setGeometry(const Header& header, JpegEntropyIndex& index)
{
    unsigned maxHorizontal = 1, maxVertical = 1;
    for (std::size_t c = 0; c < index.components; ++c) {
        maxHorizontal = std::max(maxHorizontal, header.frame[c].horizontal);
        maxVertical = std::max(maxVertical, header.frame[c].vertical);
    }
    // One component is scanned a block at a time whatever its sampling.
    const std::uint32_t mcuWidth = index.components == 1 ? kBlockSide : kBlockSide * maxHorizontal;
    index.mcuHeight = index.components == 1 ? kBlockSide : kBlockSide * maxVertical;
    index.height = header.height;
    index.mcuRows = (header.height + index.mcuHeight - 1) / index.mcuHeight;
    index.mcusAcross = (header.width + mcuWidth - 1) / mcuWidth;
}

bool codable(const JpegHuffmanTable& table, std::int64_t value)
{
    if (value < -kMaxCodedDc || value > kMaxCodedDc)
        return false;
    // The category is the number of bits in the magnitude: 0 for 0, 3 for 5 or -5, 11 for 2047. A
    // code length of 0 means the table has no code for it.
    unsigned category = 0;
    for (std::int64_t magnitude = value < 0 ? -value : value; magnitude != 0; magnitude >>= 1)
        ++category;
    return table.codeOf(std::uint8_t(category)).length != 0;
}

// DC values are coded as differences, and a decoder starts with a prediction of 0. To begin at
// this row its first difference must therefore be the whole DC value, which the file's own table
// has to be able to code for every component.
bool rowCanBegin(const JpegEntropyIndex& index, const JpegEntropyIndex::RowStart& start)
{
    for (std::size_t c = 0; c < index.components; ++c)
        if (!codable(index.dcTables[index.dcTable[c]], start.firstDc[c]))
            return false;
    return true;
}

// The serial walk: every row start on this thread.
bool walkSerially(const std::uint8_t* jpeg, std::size_t size, JpegEntropyIndex& index)
{
    JpegBitReader reader(jpeg, size, index.headerBytes, 0);
    // Carried from row to row and never reset, since without restart intervals the DC prediction
    // runs through the whole scan.
    DcValues dc {};
    for (std::uint32_t row = 0; row < index.mcuRows; ++row) {
        // Taken before the row's first MCU is read, because the reader then moves on; that MCU
        // fills in `firstDc`.
        JpegEntropyIndex::RowStart start = rowStartAt(reader, index.headerBytes, 0, 0);
        for (std::uint64_t mcu = 0; mcu < index.mcusAcross; ++mcu)
            if (!walkMcu(reader, index, dc, mcu == 0 ? &start.firstDc : nullptr))
                return false;
        index.rowStarts.push_back(start);
    }
    // One entry more than there are rows: the place where the last row ends.
    index.rowStarts.push_back(rowStartAt(reader, index.headerBytes, 0, 0));
    return true;
}

// After the last MCU: the rest of its byte, then the end-of-image marker.
bool endsThere(const std::uint8_t* jpeg, std::size_t size, JpegEntropyIndex& index)
{
    const JpegEntropyIndex::RowStart& end = index.rowStarts.back();
    std::size_t after = end.offset;
    // An end inside a byte leaves only padding bits in it. If that byte is 0xFF, its stuffed 0 is
    // skipped too: an end at offset 500, bit 3, then gives 502.
    if (end.bit != 0)
        after += jpeg[after] == kMarker ? 2 : 1;
    index.dataEnd = after;
    // Any other marker here, such as another scan or table, means this scan was not all of the
    // picture's data, and the file gets no index.
    return after + 1 < size && jpeg[after] == kMarker && jpeg[after + 1] == kEndOfImage;
}

} // namespace

std::optional<JpegEntropyIndex> indexJpegEntropy(const std::uint8_t* jpeg, std::size_t size, unsigned threads)
{
    JpegEntropyIndex index;
    Header header;
    if (jpeg == nullptr || size < kStartOfImageBytes || !readHeader(jpeg, size, header, index))
        return std::nullopt;
    setGeometry(header, index);
    if (!walkInParallel(jpeg, size, index, threads)) {
        // The serial walk appends, so whatever the parallel attempt left behind has to go first.
        // The extra place is for the end entry.
        index.rowStarts.clear();
        index.rowStarts.reserve(std::size_t(index.mcuRows) + 1);
        if (!walkSerially(jpeg, size, index))
            return std::nullopt;
    }
    if (!endsThere(jpeg, size, index))
        return std::nullopt;
    // Row 0 needs no test: the scan itself begins there with a prediction of 0. Later rows that
    // fail are left out of `rows` but keep their entry in `rowStarts`.
    for (std::uint32_t row = 0; row < index.mcuRows; ++row)
        if (row == 0 || rowCanBegin(index, index.rowStarts[row]))
            index.rows.push_back(row);
    return index;
}

} // namespace imglib
