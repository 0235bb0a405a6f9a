/*
 * Builds the lookup tables of one Huffman table and decodes symbols from them. build assigns the
 * canonical codes in order of length and fills the tables for short codes; for an AC table
 * buildRuns then uses decode and stepOf to work out how many whole symbols fit in each 12-bit
 * prefix. After build returns false the tables may be half filled and must not be used.
 */
#include "imglib/JpegHuffman.h"

namespace imglib {

namespace {

constexpr std::size_t kMaxSymbols = 256;
constexpr std::uint8_t kMaxDcCategory = 15;
constexpr unsigned kStepBits = 5;
constexpr unsigned kCoefficients = 64;
constexpr std::uint8_t kRunOfSixteen = 0xF0;

} // namespace

bool JpegHuffmanTable::build(
    const std::uint8_t (&counts)[16], const std::uint8_t* values, std::size_t count, bool dc)
{
    if (count > kMaxSymbols)
        return false;
    fast_.fill(0);
    steps_.fill(0);
    maxCode_.fill(-1);
    codes_.fill(Code {});
    std::size_t index = 0;
    std::int32_t code = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
        const std::size_t first = index;
        // With one code of 2 bits and five of 3, the 3-bit codes are 2 to 6 and their symbols 1 to
        // 5, so the offset is 1 - 2 = -1.
        valueOffset_[length] = std::int32_t(first) - code;
        for (unsigned i = 0; i < counts[length - 1]; ++i, ++index, ++code) {
            // libjpeg refuses a table whose codes of one length overflow it
            // or reach all ones.
            if (index >= count || code >= (std::int32_t(1) << length) - 1
                || (dc && values[index] > kMaxDcCategory))
                return false;
            values_[index] = values[index];
            codes_[values[index]] = { std::uint16_t(code), std::uint8_t(length) };
            if (unsigned(length) <= kLookaheadBits) {
                // A short code owns every lookahead index it begins: the 3-bit code 010 fills the
                // 64 entries from 128 to 191.
                const unsigned spare = kLookaheadBits - unsigned(length);
                const Symbol symbol { values[index], std::uint8_t(length) };
                for (std::size_t fill = 0; fill < (std::size_t(1) << spare); ++fill) {
                    const std::size_t at = (std::size_t(code) << spare) | fill;
                    fast_[at] = std::uint16_t(length << 8 | values[index]);
                    steps_[at] = stepOf(symbol);
                }
            }
        }
        if (index > first)
            maxCode_[length] = code - 1;
        code <<= 1;
    }
    if (index != count)
        return false;
    if (!dc)
        buildRuns();
    return true;
}

void JpegHuffmanTable::buildRuns()
{
    for (std::uint32_t prefix = 0; prefix < runs_.size(); ++prefix) {
        unsigned used = 0, advance = 0;
        bool ended = false;
        while (!ended) {
            // The unread bits move to the top with zeros behind them. A code or value reaching
            // into those zeros is rejected by the length check below.
            const std::uint32_t next = (prefix << (16 - kRunBits + used)) & 0xFFFF;
            const Symbol symbol = decode(next);
            const std::uint16_t step = symbol.length == 0 ? 0 : stepOf(symbol);
            const unsigned bits = step & ((1U << kStepBits) - 1), more = step >> kStepBits;
            // A block has 63 AC coefficients, so a run advancing 64 or more could not fit. The
            // limit also keeps the advance within its seven bits.
            if (step == 0 || used + bits > kRunBits || advance + more >= kCoefficients)
                break;
            used += bits;
            advance += more;
            ended = more == 0;
        }
        runs_[prefix] = std::uint16_t(unsigned(ended) << 11 | advance << 4 | used);
    }
}

JpegHuffmanTable::Symbol JpegHuffmanTable::decode(std::uint32_t next) const
{
    const std::uint16_t fast = fast_[next >> (16 - kLookaheadBits)];
    if (fast != 0)
        return { std::uint8_t(fast), std::uint8_t(fast >> 8) };
    for (int length = int(kLookaheadBits) + 1; length <= kMaxLength; ++length) {
        const auto code = std::int32_t(next >> (kMaxLength - length));
        // A smaller code of this length would begin with a shorter code, already found by then, so
        // comparing with the largest is enough.
        if (code <= maxCode_[length]) {
            const std::int32_t at = code + valueOffset_[length]; // within the table's symbols
            return { values_[std::size_t(at)], std::uint8_t(length) };
        }
    }
    return {};
}

std::uint16_t JpegHuffmanTable::stepOf(Symbol symbol)
{
    // Symbol 0x23 with a 5-bit code has run 2 and size 3: it advances 3 coefficients and takes 8
    // bits, giving 3 << 5 | 8 = 104.
    const unsigned run = symbol.value >> 4, size = symbol.value & 0x0F;
    unsigned advance = 0; // the end of the block
    if (size != 0)
        advance = run + 1;
    else if (symbol.value == kRunOfSixteen)
        advance = 16;
    static_assert(16 + 15 < (1U << kStepBits) && kCoefficients < (1U << (16 - kStepBits)));
    return std::uint16_t(advance << kStepBits | (symbol.length + size));
}

} // namespace imglib
