#pragma once

#include <cstdint>
#include <vector>

// Codec headers written bit by bit, for fixtures that code or recode HEVC
// parameter sets and AV1 sequence headers.
namespace imglib_test {

// Bits most significant first.
struct BitWriter {
    std::vector<bool> bits;

    // The low `count` bits of `value`; a count beyond 64 writes zeros first.
    void put(std::uint64_t value, unsigned count);
    // Unsigned Exp-Golomb: HEVC's ue(v), AV1's uvlc().
    void putExpGolomb(std::uint32_t value);
    // Zeros up to the next whole byte.
    void alignToByte();
};

// The bits packed eight to a byte, most significant first; bits short of a
// last whole byte are dropped.
std::vector<std::uint8_t> packedBytes(const std::vector<bool>& bits);

// `payload` with HEVC's emulation-prevention bytes: a 3 after every two zero
// bytes that a byte of 3 or less follows.
std::vector<std::uint8_t> withEmulationPrevention(const std::vector<std::uint8_t>& payload);

} // namespace imglib_test
