/*
 * Turns a strip of MCU rows into a JPEG of its own without decoding any pixels. The stream's first
 * piece is the file's header with the strip's height, followed, unless the strip starts at the
 * top, by one MCU with its DC values recoded; later pieces copy the remaining bits and the last
 * adds the end-of-image marker. Reader position, pending bits and the count of bits left carry
 * over between calls of next, so the pieces must be joined in order.
 */
#include "imglib/JpegIndexedStrip.h"

#include <algorithm>

#include "imglib/JpegBitReader.h"

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr unsigned kCoefficients = 64;
constexpr unsigned kStepBits = 5;
constexpr unsigned kCopyBits = 24;

// Writes entropy-coded data to `out`: bits, the first the highest, a 0
// stuffed after each 0xFF byte, the last byte filled up with ones. The bits
// not yet written stay in `pending` (the low `bits` of it) between writers.
class JpegBitWriter {
public:
    JpegBitWriter(std::vector<std::uint8_t>& out, std::uint64_t& pending, unsigned& bits)
        : out_(out)
        , pending_(pending)
        , bits_(bits)
    { }

    // `count` (at most 31) bits, the low bits of `bits`.
    void put(std::uint32_t bits, unsigned count)
    {
        // At most 7 bits wait here, so 31 more fit easily. Bits already written stay above them
        // and are shifted out in time. A bit set above `count` would corrupt the waiting ones.
        pending_ = pending_ << count | bits;
        bits_ += count;
        while (bits_ >= 8) {
            bits_ -= 8;
            const auto byte = std::uint8_t(pending_ >> bits_);
            out_.push_back(byte);
            if (byte == kMarker)
                out_.push_back(0);
        }
    }

    void finish()
    {
        // With 3 bits waiting, five ones complete the byte. Going through put also stuffs a 0
        // should that byte become 0xFF.
        if (bits_ != 0)
            put((1U << (8 - bits_)) - 1, 8 - bits_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t& pending_;
    unsigned& bits_;
};

unsigned categoryOf(std::int64_t value)
{
    // Counts the bits of the magnitude: 5 and -5 both give 3, and 0 gives 0.
    unsigned category = 0;
    for (std::int64_t magnitude = value < 0 ? -value : value; magnitude != 0; magnitude >>= 1)
        ++category;
    return category;
}

// Copies one block's codes, its DC difference replaced by `dc` when `first`.
void copyBlock(JpegBitReader& reader, JpegBitWriter& writer, const JpegHuffmanTable& dcTable,
    const JpegHuffmanTable& acTable, bool first, std::int64_t dc)
{
    reader.ensure();
    const JpegHuffmanTable::Symbol category = dcTable.decode(reader.peek16());
    if (first) {
        // The old difference refers to a block outside the strip, whereas a decoder starts its
        // prediction at 0. The full DC value therefore takes its place, which needs a code for its
        // category in the file's own table.
        reader.skip(category.length + category.value);
        const unsigned size = categoryOf(dc);
        const JpegHuffmanTable::Code code = dcTable.codeOf(std::uint8_t(size));
        writer.put(code.code, code.length);
        // Negative values are coded as value - 1 in their category's bits.
        const auto bits = std::uint32_t(dc < 0 ? dc - 1 : dc) & ((1U << size) - 1);
        // For -5 the category is 3 and the low three bits of -6 are 010.
        writer.put(bits, size);
    } else {
        // A code of up to 16 bits and a value of up to 15 make 31, the most that put takes.
        writer.put(reader.take(category.length + category.value), category.length + category.value);
    }
    for (unsigned k = 1; k < kCoefficients;) {
        reader.ensure();
        const JpegHuffmanTable::Symbol symbol = acTable.decode(reader.peek16());
        const std::uint16_t step = JpegHuffmanTable::stepOf(symbol);
        const unsigned length = step & ((1U << kStepBits) - 1);
        writer.put(reader.take(length), length);
        if (step >> kStepBits == 0)
            break;
        k += step >> kStepBits;
    }
}

void copyBits(JpegBitReader& reader, JpegBitWriter& writer, std::uint64_t count)
{
    // Source and output usually differ in bit position, so the bits are shifted and stuffed anew
    // rather than copied as bytes.
    for (; count >= kCopyBits; count -= kCopyBits) {
        reader.ensure();
        writer.put(reader.take(kCopyBits), kCopyBits);
    }
    reader.ensure();
    writer.put(reader.take(unsigned(count)), unsigned(count));
}

void writeHeader(const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip,
    std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), jpeg, jpeg + index.headerBytes);
    // The last strip ends at the picture's height, not at a whole MCU: with MCUs 16 high, a height
    // of 100 and rows 4 to 7, it is 100 - 64 = 36.
    const std::uint32_t height
        = std::min(strip.decodeEnd * index.mcuHeight, index.height) - strip.decodeFirst * index.mcuHeight;
    // The offset counts from the start of the image, so `out` must be empty when the header is
    // written.
    out[index.heightOffset] = std::uint8_t(height >> 8);
    out[index.heightOffset + 1] = std::uint8_t(height);
}

} // namespace

JpegIndexedStripStream::JpegIndexedStripStream(
    const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip)
    : jpeg_(jpeg)
    , index_(index)
    , strip_(strip)
    , reader_(jpeg, index.dataEnd, index.rowStarts[strip.decodeFirst].offset,
          index.rowStarts[strip.decodeFirst].bit)
{ }

std::size_t JpegIndexedStripStream::firstPieceBytes() const
{
    return index_.headerBytes + kMaxFirstMcuBytes;
}

bool JpegIndexedStripStream::next(std::vector<std::uint8_t>& out)
{
    JpegBitWriter writer(out, pending_, pendingBits_);
    if (stage_ == Stage::header) {
        const JpegEntropyIndex::RowStart& start = index_.rowStarts[strip_.decodeFirst];
        writeHeader(jpeg_, index_, strip_, out);
        // At the top of the picture prediction already starts at 0, so the data is copied
        // unchanged. Elsewhere one recoded MCU is enough: after it the decoder holds the true DC
        // values and the old differences apply again.
        if (strip_.decodeFirst != 0) {
            for (std::size_t c = 0; c < index_.components; ++c)
                for (unsigned b = 0; b < index_.blocks[c]; ++b)
                    copyBlock(reader_, writer, index_.dcTables[index_.dcTable[c]],
                        index_.acTables[index_.acTable[c]], b == 0, start.firstDc[c]);
        }
        // Counts source bits, whatever length the recoded MCU has. With row starts at 5000 and
        // 9000 bits, a start at bit 3 and 203 bits read, 4000 - 200 = 3800 are left.
        left_ = index_.rowStarts[strip_.decodeEnd].bitsBefore - start.bitsBefore
            - (reader_.bitsRead() - start.bit);
        stage_ = Stage::data;
        return true;
    }
    if (stage_ == Stage::done)
        return false;
    const std::uint64_t count = std::min<std::uint64_t>(left_, kPieceBytes * 8);
    copyBits(reader_, writer, count);
    left_ -= count;
    // This is also reached when the first MCU was the whole strip: a copy of no bits still leads
    // to the padding and the end marker. The padding has to come first, as markers begin on a
    // whole byte.
    if (left_ == 0) {
        writer.finish();
        out.push_back(kMarker);
        out.push_back(kEndOfImage);
        stage_ = Stage::done;
    }
    return true;
}

std::vector<std::uint8_t> jpegOfIndexedStrip(
    const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip)
{
    const JpegEntropyIndex::RowStart& start = index.rowStarts[strip.decodeFirst];
    // The index has one entry past the last row, so a strip that reaches the bottom has an end
    // here too.
    const JpegEntropyIndex::RowStart& end = index.rowStarts[strip.decodeEnd];
    std::vector<std::uint8_t> out;
    // Restuffing adds a byte where a shifted byte becomes 0xFF.
    out.reserve(index.headerBytes + (end.offset - start.offset) * 9 / 8 + 16);
    JpegIndexedStripStream stream(jpeg, index, strip);
    while (stream.next(out)) { }
    return out;
}

} // namespace imglib
