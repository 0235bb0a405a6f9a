#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace imglib {

// One Huffman table of a JPEG (a DHT segment's table), built for walking the
// entropy-coded data without decoding it: a symbol and its code's length
// from the next bits, and for a DC table the code of each category.
class JpegHuffmanTable {
public:
    // Bits looked up at once; longer codes are found length by length.
    static constexpr unsigned kLookaheadBits = 9;

    struct Symbol {
        std::uint8_t value = 0;
        std::uint8_t length = 0; // in bits; 0 when no code begins so
    };

    // A table of `count` symbols in `values`, `counts[i]` of them with codes
    // of i + 1 bits. False where libjpeg refuses the table too: more than
    // 256 symbols, codes that overflow their length or use up every code of
    // it, a DC category above 15.
    bool build(const std::uint8_t (&counts)[16], const std::uint8_t* values, std::size_t count, bool dc);

    // The symbol whose code begins the 16 bits `next` (the first bit the
    // highest).
    Symbol decode(std::uint32_t next) const;

    // For an AC table: in its low 5 bits the bits that a coefficient's code
    // and value take, above them how many coefficients it advances past
    // (1 + its run of zeros, 16 for a run of sixteen zeros, 0 for the end of
    // the block); 0 when the code is longer than the lookahead.
    std::uint16_t acStep(std::uint32_t next) const { return steps_[next >> (16 - kLookaheadBits)]; }

    // The code of `value` (its length 0 when the table has none), in the
    // low bits of `code`.
    struct Code {
        std::uint16_t code = 0;
        std::uint8_t length = 0;
    };
    Code codeOf(std::uint8_t value) const { return codes_[value]; }

    static std::uint16_t stepOf(Symbol symbol);

    // For an AC table, the coefficients' codes and values that the next
    // `kRunBits` bits hold whole, up to and with the end of the block:
    // runBitsOf the bits they take (0 when not even one is whole),
    // runAdvanceOf the coefficients they advance past, runEndsBlock whether
    // the last is the end of the block.
    static constexpr unsigned kRunBits = 12;
    std::uint16_t acRun(std::uint32_t next) const { return runs_[next >> (16 - kRunBits)]; }
    static unsigned runBitsOf(std::uint16_t run) { return run & 0x0F; }
    static unsigned runAdvanceOf(std::uint16_t run) { return (run >> 4) & 0x7F; }
    static bool runEndsBlock(std::uint16_t run) { return (run >> 11) != 0; }

private:
    void buildRuns();

    static constexpr std::size_t kLookahead = std::size_t(1) << kLookaheadBits;
    static constexpr int kMaxLength = 16;

    std::array<std::uint16_t, kLookahead> fast_ {}; // length << 8 | value, or 0
    std::array<std::uint16_t, kLookahead> steps_ {};
    std::array<std::uint16_t, std::size_t(1) << kRunBits> runs_ {};
    // The largest code of each length (-1 where none), and what to add to a
    // code of that length to find its index in `values_`.
    std::array<std::int32_t, kMaxLength + 1> maxCode_ {};
    std::array<std::int32_t, kMaxLength + 1> valueOffset_ {};
    std::array<std::uint8_t, 256> values_ {};
    std::array<Code, 256> codes_ {};
};

} // namespace imglib
