#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// Reads the entropy-coded data of a JPEG scan bit by bit, the first bit of a
// byte first, dropping the 0 stuffed after each 0xFF. The data ends at the
// first other marker or at the end of the bytes; past that end it reads
// zeros and counts them, so a walk that needs more bits than the scan holds
// is told by `overran` (and stays bounded). Reads only within
// [data, data + size); holds no copy.
class JpegBitReader {
public:
    static constexpr std::uint8_t kMarker = 0xFF;

    // From bit `bit` (0 the first) of the byte at `offset`.
    JpegBitReader(const std::uint8_t* data, std::size_t size, std::size_t offset, unsigned bit)
        : data_(data)
        , size_(size)
        , at_(offset)
    {
        refill();
        skip(bit);
    }

    // At least this many bits ahead once `ensure` returns: a Huffman code
    // and the value bits that follow it.
    static constexpr int kEnsured = 32;

    void ensure()
    {
        if (bits_ < kEnsured)
            refill();
    }

    // The next 16 bits, the first the highest (after `ensure`).
    std::uint32_t peek16() const { return std::uint32_t(buffer_ >> 48); }

    // The next `count` bits, 0 to 31, as a number (after `ensure`).
    std::uint32_t peek(unsigned count) const { return std::uint32_t((buffer_ >> 1) >> (63 - count)); }

    void skip(unsigned count)
    {
        buffer_ <<= count;
        bits_ -= int(count);
    }

    std::uint32_t take(unsigned count)
    {
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }

    // True once a bit beyond the end of the data was read.
    bool overran() const { return padding_ > bits_; }

    // Bits read since the reader began, the skipped start included.
    std::uint64_t bitsRead() const { return loaded_ * 8 + std::uint64_t(padding_) - std::uint64_t(bits_); }

    // Where the next bit is: the offset of its byte, and its place in it.
    // Not before `floor`, where the data began.
    std::size_t nextBitOffset(std::size_t floor, unsigned& bit) const
    {
        const int real = bits_ - padding_;
        bit = unsigned(8 - real % 8) % 8;
        std::size_t at = at_;
        for (int back = (real + 7) / 8; back > 0; --back)
            at -= at >= floor + 2 && data_[at - 1] == 0 && data_[at - 2] == kMarker ? 2 : 1;
        return at;
    }

private:
    // Eight bytes at a time where none of them is 0xFF, else byte by byte.
    void refill()
    {
        if (!ended_ && size_ - at_ >= 8 && bits_ <= 56) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i)
                word = word << 8 | data_[at_ + std::size_t(i)];
            if (!hasMarkerByte(word)) {
                const auto bytes = unsigned(64 - bits_) / 8;
                const std::uint64_t kept = bytes == 8 ? word : word & ~(~std::uint64_t(0) >> (bytes * 8));
                buffer_ |= kept >> bits_;
                bits_ += int(bytes * 8);
                at_ += bytes;
                loaded_ += bytes;
                return;
            }
        }
        while (bits_ <= 56) {
            std::uint64_t byte = 0;
            if (!ended_ && at_ < size_) {
                byte = data_[at_];
                if (byte != kMarker)
                    ++at_;
                else if (at_ + 1 < size_ && data_[at_ + 1] == 0)
                    at_ += 2;
                else
                    ended_ = true;
            } else {
                ended_ = true;
            }
            if (ended_) {
                byte = 0;
                padding_ += 8;
            } else {
                ++loaded_;
            }
            buffer_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

    static bool hasMarkerByte(std::uint64_t word)
    {
        const std::uint64_t inverted = ~word; // a 0xFF byte becomes 0
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        return ((inverted - kOnes) & ~inverted & kHighs) != 0;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_; // the next byte to load, or the marker that ended the data
    std::uint64_t buffer_ = 0; // the next bits, the first the highest
    int bits_ = 0; // in `buffer_`, the padding last
    int padding_ = 0; // zeros read past the end, at the end of `buffer_`
    std::uint64_t loaded_ = 0; // bytes of data loaded, stuffing not counted
    bool ended_ = false;
};

} // namespace imglib
