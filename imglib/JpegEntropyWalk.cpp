/*
 * Follows the Huffman codes of a scan one MCU at a time, keeping a running DC value per component
 * and stepping over the AC coefficients. walkMcu carries each DC value from block to block, so
 * MCUs have to be walked in sequence with the same DcValues. rowStartAt then turns the reader's
 * position between MCUs into a row start.
 */
#include "imglib/JpegEntropyWalk.h"

namespace imglib {

namespace {

constexpr unsigned kCoefficients = 64;
constexpr unsigned kStepBits = 5;
constexpr std::uint16_t kStepMask = (1U << kStepBits) - 1;

// Walks one block; its DC value, after prediction, into `dc`. False for a
// bad code or a run past the block's end.
bool walkBlock(
    JpegBitReader& reader, const JpegHuffmanTable& dcTable, const JpegHuffmanTable& acTable, std::int64_t& dc)
{
    reader.ensure();
    const JpegHuffmanTable::Symbol category = dcTable.decode(reader.peek16());
    if (category.length == 0)
        return false;
    reader.skip(category.length);
    const std::uint32_t bits = reader.take(category.value);
    // The top bit tells the sign: in category 3, bits 101 add 5, while 010 is 2 - 8 + 1 and adds
    // -5. Category 0 leaves the prediction as it is.
    if (category.value != 0)
        dc += bits >> (category.value - 1) != 0
            ? std::int64_t(bits)
            : std::int64_t(bits) - (std::int64_t(1) << category.value) + 1;
    unsigned k = 1;
    while (k < kCoefficients) {
        reader.ensure();
        // Several coefficients at once where they stay within the block.
        const std::uint16_t run = acTable.acRun(reader.peek16());
        const unsigned runEnd = k + JpegHuffmanTable::runAdvanceOf(run);
        // When the run's coefficients already fill the block, an end-of-block code after them
        // cannot belong to it: those bits begin the next block. Such runs are left to the single
        // steps below.
        if (JpegHuffmanTable::runBitsOf(run) != 0
            && (JpegHuffmanTable::runEndsBlock(run) ? runEnd < kCoefficients : runEnd <= kCoefficients)) {
            reader.skip(JpegHuffmanTable::runBitsOf(run));
            if (JpegHuffmanTable::runEndsBlock(run))
                break;
            k = runEnd;
            continue;
        }
        std::uint16_t step = acTable.acStep(reader.peek16());
        // No code was found within the 9-bit lookahead, so the full decode tells a longer code
        // from a bad one.
        if (step == 0) {
            const JpegHuffmanTable::Symbol symbol = acTable.decode(reader.peek16());
            if (symbol.length == 0)
                return false;
            step = JpegHuffmanTable::stepOf(symbol);
        }
        reader.skip(step & kStepMask);
        const unsigned advance = step >> kStepBits;
        if (advance == 0)
            break;
        k += advance;
        // Exactly 64 is a full block, which has no end code; from k = 60 an advance of 5 gives 65
        // and fails.
        if (k > kCoefficients)
            return false;
    }
    return true;
}

} // namespace

bool walkMcu(JpegBitReader& reader, const JpegEntropyIndex& index, DcValues& dc, DcValues* first)
{
    for (std::size_t c = 0; c < index.components; ++c) {
        const JpegHuffmanTable& dcTable = index.dcTables[index.dcTable[c]];
        const JpegHuffmanTable& acTable = index.acTables[index.acTable[c]];
        for (unsigned b = 0; b < index.blocks[c]; ++b) {
            if (!walkBlock(reader, dcTable, acTable, dc[c]) || reader.overran())
                return false;
            if (first != nullptr && b == 0)
                (*first)[c] = dc[c];
        }
    }
    return true;
}

JpegEntropyIndex::RowStart rowStartAt(
    const JpegBitReader& reader, std::size_t floor, std::uint64_t bitsBefore, unsigned startBit)
{
    JpegEntropyIndex::RowStart start;
    start.offset = reader.nextBitOffset(floor, start.bit);
    // bitsRead includes the startBit bits: with 1000 bits before, a start at bit 3 and 43 read,
    // the result is 1040.
    start.bitsBefore = bitsBefore + reader.bitsRead() - startBit;
    return start;
}

} // namespace imglib
