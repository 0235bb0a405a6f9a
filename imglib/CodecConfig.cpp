#include "imglib/CodecConfig.h"

#include <algorithm>

namespace imglib {

namespace {

// Reads bits most significant first from a byte range. With `escaped`, the
// range is an HEVC unit whose emulation-prevention bytes (the 3 in every
// 00 00 03) are dropped as they are met. A read past the end fails and
// leaves the reader failed.
class BitReader {
public:
    BitReader(const std::uint8_t* at, std::size_t left, bool escaped)
        : at_(at)
        , left_(left)
        , escaped_(escaped)
    { }

    std::uint32_t bits(unsigned count)
    {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }

    void skip(unsigned count)
    {
        for (unsigned i = 0; i < count && ok_; ++i)
            bit();
    }

    // An unsigned Exp-Golomb number (HEVC's ue(v)).
    std::uint32_t expGolomb()
    {
        unsigned zeros = 0;
        while (ok_ && bit() == 0)
            if (++zeros >= kLongestCode)
                ok_ = false;
        if (!ok_)
            return 0;
        return std::uint32_t((std::uint64_t(1) << zeros) - 1 + bits(zeros));
    }

    // AV1's variable-length unsigned number, uvlc().
    void skipUvlc()
    {
        unsigned zeros = 0;
        while (ok_ && bit() == 0)
            ++zeros;
        skip(zeros < kLongestCode ? zeros : 0); // 32 zeros or more stand for the largest value
    }

    bool ok() const { return ok_; }

private:
    static constexpr unsigned kLongestCode = 32;

    unsigned bit()
    {
        if (bitsLeft_ == 0 && !loadByte())
            return 0;
        --bitsLeft_;
        return (byte_ >> bitsLeft_) & 1;
    }

    bool loadByte()
    {
        if (escaped_ && zeros_ >= 2 && left_ > 0 && *at_ == 3)
            ++at_, --left_, zeros_ = 0;
        if (left_ == 0) {
            ok_ = false;
            return false;
        }
        byte_ = *at_++, --left_;
        zeros_ = byte_ == 0 ? zeros_ + 1 : 0;
        bitsLeft_ = 8;
        return true;
    }

    const std::uint8_t* at_;
    std::size_t left_;
    bool escaped_;
    bool ok_ = true;
    unsigned byte_ = 0;
    unsigned bitsLeft_ = 0;
    unsigned zeros_ = 0;
};

// Samples in four pixels for a chroma format: HEVC's chroma_format_idc.
constexpr unsigned kSamplesByChromaFormat[] = { 4, 6, 8, 12 };

constexpr std::size_t kHvcCFixedBytes = 23;
constexpr unsigned kSpsUnitType = 33;
constexpr std::size_t kNalHeaderBytes = 2;
constexpr unsigned kGeneralProfileBits = 96; // profile space to level, in profile_tier_level
constexpr unsigned kSubLayerProfileBits = 88;
constexpr unsigned kSubLayerLevelBits = 8;
constexpr unsigned kMaxSubLayerSlots = 8;
constexpr unsigned kFullChromaFormat = 3;
constexpr unsigned kLowestBitDepth = 8;

// profile_tier_level() of a sequence parameter set with maxSubLayersMinus1.
void skipProfileTierLevel(BitReader& sps, unsigned maxSubLayersMinus1)
{
    sps.skip(kGeneralProfileBits);
    bool profilePresent[kMaxSubLayerSlots] = {};
    bool levelPresent[kMaxSubLayerSlots] = {};
    for (unsigned i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = sps.bits(1) != 0;
        levelPresent[i] = sps.bits(1) != 0;
    }
    if (maxSubLayersMinus1 > 0)
        sps.skip(2 * (kMaxSubLayerSlots - maxSubLayersMinus1));
    for (unsigned i = 0; i < maxSubLayersMinus1; ++i)
        sps.skip((profilePresent[i] ? kSubLayerProfileBits : 0) + (levelPresent[i] ? kSubLayerLevelBits : 0));
}

std::optional<CodedPicture> readSps(BitReader sps)
{
    sps.skip(4); // video parameter set
    const unsigned maxSubLayersMinus1 = sps.bits(3);
    sps.skip(1); // temporal id nesting
    if (maxSubLayersMinus1 >= kMaxSubLayerSlots)
        return std::nullopt;
    skipProfileTierLevel(sps, maxSubLayersMinus1);
    sps.expGolomb(); // sequence parameter set id
    const std::uint32_t chromaFormat = sps.expGolomb();
    if (chromaFormat > kFullChromaFormat)
        return std::nullopt;
    if (chromaFormat == kFullChromaFormat)
        sps.skip(1); // separate colour planes
    CodedPicture picture;
    picture.width = sps.expGolomb();
    picture.height = sps.expGolomb();
    picture.samplesPerFourPixels = kSamplesByChromaFormat[chromaFormat];
    if (sps.bits(1) != 0) // conformance window: four offsets
        for (int i = 0; i < 4; ++i)
            sps.expGolomb();
    const std::uint32_t lumaDepth = kLowestBitDepth + sps.expGolomb();
    const std::uint32_t chromaDepth = kLowestBitDepth + sps.expGolomb();
    picture.bitDepth = unsigned(lumaDepth > chromaDepth ? lumaDepth : chromaDepth);
    if (!sps.ok())
        return std::nullopt;
    return picture;
}

// AV1 open bitstream units.
constexpr unsigned kSequenceHeaderObu = 1;
constexpr std::size_t kAv1CFixedBytes = 4;
constexpr unsigned kLeb128Bytes = 8;

// Reads an AV1 leb128 number; false past the end.
bool readLeb128(const std::uint8_t*& at, std::size_t& left, std::uint64_t& value)
{
    value = 0;
    for (unsigned i = 0; i < kLeb128Bytes; ++i) {
        if (left == 0)
            return false;
        const std::uint8_t byte = *at++;
        --left;
        value |= std::uint64_t(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

void skipTimingAndModels(BitReader& header, bool& decoderModel, unsigned& bufferDelayBits)
{
    if (header.bits(1) == 0) // timing info present
        return;
    header.skip(64); // display tick units and time scale
    if (header.bits(1) != 0) // equal picture interval
        header.skipUvlc();
    decoderModel = header.bits(1) != 0;
    if (decoderModel) {
        bufferDelayBits = header.bits(5) + 1;
        header.skip(32 + 5 + 5); // decoding tick units, removal and presentation time lengths
    }
}

void skipOperatingPoints(BitReader& header)
{
    bool decoderModel = false;
    unsigned bufferDelayBits = 0;
    skipTimingAndModels(header, decoderModel, bufferDelayBits);
    const bool displayDelay = header.bits(1) != 0;
    const unsigned points = header.bits(5) + 1;
    constexpr unsigned kHighestMainTierLevel = 7;
    for (unsigned i = 0; i < points && header.ok(); ++i) {
        header.skip(12); // operating point idc
        if (header.bits(5) > kHighestMainTierLevel)
            header.skip(1); // tier
        if (decoderModel && header.bits(1) != 0)
            header.skip(2 * bufferDelayBits + 1);
        if (displayDelay && header.bits(1) != 0)
            header.skip(4);
    }
}

std::optional<CodedPicture> readSequenceHeader(BitReader header)
{
    header.skip(3); // profile
    header.skip(1); // still picture
    if (header.bits(1) != 0) // reduced still picture header
        header.skip(5); // level
    else
        skipOperatingPoints(header);
    const unsigned widthBits = header.bits(4) + 1, heightBits = header.bits(4) + 1;
    CodedPicture picture;
    picture.width = header.bits(widthBits) + 1;
    picture.height = header.bits(heightBits) + 1;
    if (!header.ok())
        return std::nullopt;
    return picture;
}

// Makes `largest` as large as `picture` in every respect.
void fold(std::optional<CodedPicture>& largest, const CodedPicture& picture)
{
    if (!largest) {
        largest = picture;
        return;
    }
    largest->width = std::max(largest->width, picture.width);
    largest->height = std::max(largest->height, picture.height);
    largest->samplesPerFourPixels = std::max(largest->samplesPerFourPixels, picture.samplesPerFourPixels);
    largest->bitDepth = std::max(largest->bitDepth, picture.bitDepth);
}

// Takes one unit from the budget; false when it is spent.
bool spendUnit(std::size_t& unitsLeft)
{
    if (unitsLeft == 0)
        return false;
    --unitsLeft;
    return true;
}

// Folds every sequence header among AV1 units into `largest`; false for a
// malformed unit, a header that cannot be read or a spent budget.
bool foldAv1Units(
    const std::uint8_t* at, std::size_t left, std::size_t& unitsLeft, std::optional<CodedPicture>& largest)
{
    while (left > 0) {
        if (!spendUnit(unitsLeft))
            return false;
        const std::uint8_t obuHeader = *at++;
        --left;
        const unsigned type = (obuHeader >> 3) & 15;
        const bool extension = (obuHeader & 4) != 0, sized = (obuHeader & 2) != 0;
        if (extension) {
            if (left == 0)
                return false;
            ++at, --left;
        }
        std::uint64_t size = left;
        if (sized && (!readLeb128(at, left, size) || size > left))
            return false;
        if (type == kSequenceHeaderObu) {
            const std::optional<CodedPicture> header
                = readSequenceHeader(BitReader(at, std::size_t(size), false));
            if (!header)
                return false;
            fold(largest, *header);
        }
        at += size, left -= std::size_t(size);
    }
    return true;
}

// Folds a length-prefixed HEVC unit that is a sequence parameter set into
// `largest`; false for one that cannot be read.
bool foldHevcUnit(const std::uint8_t* unit, std::size_t length, std::optional<CodedPicture>& largest)
{
    if (length == 0 || ((unit[0] >> 1) & 63) != kSpsUnitType)
        return true;
    if (length <= kNalHeaderBytes)
        return false;
    const std::optional<CodedPicture> sps
        = readSps(BitReader(unit + kNalHeaderBytes, length - kNalHeaderBytes, true));
    if (sps)
        fold(largest, *sps);
    return sps.has_value();
}

bool foldHevcConfig(
    const std::uint8_t* hvcC, std::size_t size, std::size_t& unitsLeft, std::optional<CodedPicture>& largest)
{
    const std::uint8_t* at = hvcC + kHvcCFixedBytes;
    std::size_t left = size - kHvcCFixedBytes;
    for (unsigned arrays = hvcC[kHvcCFixedBytes - 1]; arrays > 0; --arrays) {
        if (left < 3)
            return false;
        unsigned units = unsigned(at[1]) << 8 | at[2];
        at += 3, left -= 3;
        for (; units > 0; --units) {
            if (left < 2 || !spendUnit(unitsLeft))
                return false;
            const std::size_t length = std::size_t(at[0]) << 8 | at[1];
            at += 2, left -= 2;
            if (length > left || !foldHevcUnit(at, length, largest))
                return false;
            at += length, left -= length;
        }
    }
    return true;
}

// The item's units, each after a big-endian length of `lengthBytes`.
bool foldHevcItem(const std::uint8_t* at, std::size_t left, std::size_t lengthBytes, std::size_t& unitsLeft,
    std::optional<CodedPicture>& largest)
{
    while (left > 0) {
        if (left < lengthBytes || !spendUnit(unitsLeft))
            return false;
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            length = length << 8 | at[i];
        at += lengthBytes, left -= lengthBytes;
        if (length > left || !foldHevcUnit(at, length, largest))
            return false;
        at += length, left -= length;
    }
    return true;
}

constexpr std::size_t kLengthSizeField = 21;

} // namespace

std::optional<CodedPicture> hevcCodedPicture(const std::uint8_t* hvcC, std::size_t size,
    const std::uint8_t* item, std::size_t itemSize, std::size_t& unitsLeft)
{
    if (size < kHvcCFixedBytes)
        return std::nullopt;
    std::optional<CodedPicture> largest;
    const std::size_t lengthBytes = (hvcC[kLengthSizeField] & 3) + 1;
    if (!foldHevcConfig(hvcC, size, unitsLeft, largest)
        || !foldHevcItem(item, itemSize, lengthBytes, unitsLeft, largest))
        return std::nullopt;
    return largest;
}

std::optional<CodedPicture> av1CodedPicture(const std::uint8_t* av1C, std::size_t size,
    const std::uint8_t* item, std::size_t itemSize, std::size_t& unitsLeft)
{
    if (size < kAv1CFixedBytes)
        return std::nullopt;
    std::optional<CodedPicture> picture;
    if (!foldAv1Units(av1C + kAv1CFixedBytes, size - kAv1CFixedBytes, unitsLeft, picture)
        || !foldAv1Units(item, itemSize, unitsLeft, picture) || !picture)
        return std::nullopt;
    const std::uint8_t format = av1C[2];
    const bool highDepth = (format & 0x40) != 0, twelveBits = (format & 0x20) != 0;
    const bool monochrome = (format & 0x10) != 0, halfWidth = (format & 0x08) != 0,
               halfHeight = (format & 0x04) != 0;
    picture->bitDepth = highDepth ? (twelveBits ? 12 : 10) : 8;
    picture->samplesPerFourPixels = monochrome ? 4 : halfWidth && halfHeight ? 6 : halfWidth ? 8 : 12;
    return picture;
}

} // namespace imglib
