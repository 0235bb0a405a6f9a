/*
 * Builds bit strings most significant bit first, then packs them into bytes and escapes them for
 * the codec fixtures.
 */
#include "CodecBits.h"

namespace imglib_test {

void BitWriter::put(std::uint64_t value, unsigned count)
{
    for (unsigned i = count; i > 0; --i)
        bits.push_back(i <= 64 && ((value >> (i - 1)) & 1) != 0);
}

void BitWriter::putExpGolomb(std::uint32_t value)
{
    // Widened before adding 1 so the largest value cannot wrap to 0. For 5, coded is 6 (110) and
    // length 2, giving 00110.
    const std::uint64_t coded = std::uint64_t(value) + 1;
    unsigned length = 0;
    while ((coded >> length) > 1)
        ++length;
    put(0, length);
    put(coded, length + 1);
}

void BitWriter::alignToByte()
{
    while (bits.size() % 8 != 0)
        bits.push_back(false);
}

std::vector<std::uint8_t> packedBytes(const std::vector<bool>& bits)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 8 <= bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t b = 0; b < 8; ++b)
            byte = std::uint8_t(byte << 1 | (bits[i + b] ? 1 : 0));
        out.push_back(byte);
    }
    return out;
}

std::vector<std::uint8_t> withEmulationPrevention(const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> out;
    int zeros = 0;
    for (const std::uint8_t byte : payload) {
        // The count restarts after an inserted 3, so four zero bytes become 0 0 3 0 0.
        if (zeros >= 2 && byte <= 3)
            out.push_back(3), zeros = 0;
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace imglib_test
