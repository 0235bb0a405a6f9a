// The sizes HEVC parameter sets and AV1 sequence headers code, read from
// streams written here field by field: the layouts real encoders vary
// (sub-layers, a 4:4:4 picture's extra flag, a conformance window, timing
// and decoder models, several operating points), emulation-prevention bytes,
// and a header sent in the item's data after its configuration.

#include "imglib/CodecConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CodecBits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imglib::CodedPicture;

using imglib_test::BitWriter;

// The bits with a stop bit, padded to whole bytes.
Bytes withTrailingBits(BitWriter bits)
{
    // The alignment must follow the stop bit: packedBytes drops an incomplete last byte, which
    // would lose the end of the header.
    bits.put(1, 1);
    bits.alignToByte();
    return imglib_test::packedBytes(bits.bits);
}

// The test tables fill this by position, so the order of the fields matters. Depths are written as
// their excess over 8 and must not be below 8.
struct Sps {
    unsigned subLayers = 0; // sps_max_sub_layers_minus1
    unsigned chromaFormat = 1;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    bool conformanceWindow = false;
    unsigned lumaDepth = 8;
    unsigned chromaDepth = 8;
};

// A sequence parameter set unit (its 2-byte header first), the emulation
// prevention bytes in: a profile of zeros makes runs of zero bytes.
Bytes spsUnit(const Sps& sps)
{
    BitWriter bits;
    bits.put(0, 4);
    bits.put(sps.subLayers, 3);
    bits.put(1, 1);
    // The general profile takes 88 bits and the level 8, all zero here.
    bits.put(0, 96);
    for (unsigned i = 0; i < sps.subLayers; ++i)
        bits.put(i % 2 == 0 ? 3 : 1, 2); // profile and level present, then level only
    // With sub-layers present, the flag pairs are padded to eight entries. Three sub-layers write
    // 6 flag bits and 10 padding bits, 16 in all; without sub-layers there is neither.
    if (sps.subLayers > 0)
        bits.put(0, 2 * (8 - sps.subLayers));
    // The lengths must match the flags written above: 96 bits where profile and level are present,
    // 8 where only the level is. Three sub-layers take 96 + 8 + 96 = 200 bits.
    for (unsigned i = 0; i < sps.subLayers; ++i)
        bits.put(0, i % 2 == 0 ? 88 + 8 : 8);
    bits.putExpGolomb(0);
    bits.putExpGolomb(sps.chromaFormat);
    if (sps.chromaFormat == 3)
        bits.put(0, 1);
    bits.putExpGolomb(sps.width);
    bits.putExpGolomb(sps.height);
    bits.put(sps.conformanceWindow ? 1 : 0, 1);
    // The tests still expect the full coded width and height with these offsets present, so the
    // window must be parsed past but not subtracted.
    if (sps.conformanceWindow)
        for (const std::uint32_t offset : { 0u, 4u, 0u, 4u })
            bits.putExpGolomb(offset);
    bits.putExpGolomb(sps.lumaDepth - 8);
    bits.putExpGolomb(sps.chromaDepth - 8);
    // The unit header stays outside the escaping; its two bytes are nonzero, so they could not
    // start a run of zeros.
    Bytes unit { 0x42, 0x01 };
    const Bytes escaped = imglib_test::withEmulationPrevention(withTrailingBits(bits));
    unit.insert(unit.end(), escaped.begin(), escaped.end());
    return unit;
}

// An 'hvcC' body carrying `units` in one array, 4-byte lengths in the data.
Bytes hvcC(const std::vector<Bytes>& units)
{
    // The fixed part is 23 bytes, and its last byte counts the arrays that follow. Byte 21 holds
    // the length size minus one, so 3 announces the 4-byte lengths that itemData writes.
    Bytes out(23, 0);
    out[0] = 1;
    out[21] = 3;
    out[22] = units.empty() ? 0 : 1;
    if (!units.empty()) {
        // The unit count is a 16-bit field whose high byte is fixed at 0, so this holds at most
        // 255 units.
        out.insert(out.end(), { 0xA1, 0, std::uint8_t(units.size()) });
        for (const Bytes& unit : units) {
            out.insert(out.end(), { std::uint8_t(unit.size() >> 8), std::uint8_t(unit.size()) });
            out.insert(out.end(), unit.begin(), unit.end());
        }
    }
    return out;
}

// Units as an item's data holds them: each after a 4-byte length.
Bytes itemData(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        const auto size = std::uint32_t(unit.size());
        out.insert(out.end(),
            { std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8),
                std::uint8_t(size) });
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// `units` is the budget of units the reader may go through, shared by the box and the data.
std::optional<CodedPicture> hevc(const Bytes& config, const Bytes& data = {}, std::size_t units = 64)
{
    return imglib::hevcCodedPicture(config.data(), config.size(), data.data(), data.size(), units);
}

void expectPicture(const std::optional<CodedPicture>& picture, std::uint32_t width, std::uint32_t height,
    unsigned samples, unsigned depth)
{
    // The assertion returns from this helper when there is no picture, so the lines below never
    // read an empty optional; the calling test itself carries on.
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->height, height);
    EXPECT_EQ(picture->samplesPerFourPixels, samples);
    EXPECT_EQ(picture->bitDepth, depth);
}

TEST(CodecConfig, HevcParameterSetsOfEveryLayout)
{
    // Samples count luma and chroma over four pixels: 4 + 1 + 1 = 6 for 4:2:0, 8 for 4:2:2, 12 for
    // 4:4:4 and 4 for monochrome. Where the depths differ, as with 8-bit luma and 10-bit chroma,
    // the larger is expected.
    const struct {
        const char* name;
        Sps sps;
        unsigned samples;
        unsigned depth;
    } cases[] = {
        { "4:2:0 8-bit, no sub-layers", {}, 6, 8 },
        { "three sub-layers, profile and level present in turn", { 3, 1, 4032, 3024 }, 6, 8 },
        { "seven sub-layers", { 7, 1, 640, 480 }, 6, 8 },
        { "4:4:4 with its colour-plane flag, a conformance window, 10-bit chroma",
            { 0, 3, 8192, 4320, true, 8, 10 }, 12, 10 },
        { "monochrome", { 0, 0, 64, 48 }, 4, 8 },
        { "4:2:2 at 12 bits", { 1, 2, 16500, 16500, false, 12, 12 }, 8, 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPicture(hevc(hvcC({ spsUnit(c.sps) })), c.sps.width, c.sps.height, c.samples, c.depth);
    }
}

TEST(CodecConfig, HevcTakesTheLargestParameterSetOfTheBoxAndTheData)
{
    const Bytes small = spsUnit({ 0, 1, 64, 48 });
    const Bytes wide = spsUnit({ 0, 1, 16500, 16 });
    const Bytes tall = spsUnit({ 0, 1, 16, 16500 });
    const Bytes slice { 0x26, 0x01, 0xAF, 0x00 };
    // Width and height are maximised separately: 64x48 and 16500x16 give 16500x48, a size that
    // neither set codes.
    expectPicture(hevc(hvcC({ small, wide })), 16500, 48, 6, 8);
    expectPicture(hevc(hvcC({ small }), itemData({ tall, slice })), 64, 16500, 6, 8);
    expectPicture(hevc(hvcC({ small }), itemData({ slice })), 64, 48, 6, 8);
}

TEST(CodecConfig, HevcWithoutAReadableParameterSetIsUnknown)
{
    Bytes cut = spsUnit({});
    cut.resize(8); // ends inside the profile
    const Bytes slice { 0x26, 0x01, 0xAF };
    EXPECT_FALSE(hevc(hvcC({})));
    EXPECT_FALSE(hevc(hvcC({ cut })));
    // The set in the box is readable, yet one broken set in the data makes the whole answer
    // unknown instead of falling back to the box.
    EXPECT_FALSE(hevc(hvcC({ spsUnit({}) }), itemData({ cut })));
    EXPECT_FALSE(hevc(Bytes(10, 0)));
    // The slice is 3 bytes long, so a claimed length of 200 runs past the end.
    Bytes overrun = itemData({ slice });
    overrun[3] = 200; // a length beyond the data
    EXPECT_FALSE(hevc(hvcC({ spsUnit({}) }), overrun));
    // One unit in the box, two in the data: a budget of two is spent.
    EXPECT_FALSE(hevc(hvcC({ spsUnit({}) }), itemData({ slice, slice }), 2));
    EXPECT_TRUE(hevc(hvcC({ spsUnit({}) }), itemData({ slice, slice }), 3));
}

// A reduced header writes only the level and the size from these fields, and decoderModel has an
// effect only together with timing.
struct SequenceHeader {
    bool reduced = false;
    bool timing = false;
    bool decoderModel = false;
    bool displayDelay = false;
    unsigned points = 1;
    unsigned level = 8; // above 7: a tier bit follows
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
};

// A sequence header OBU with its size field.
Bytes sequenceHeaderObu(const SequenceHeader& header)
{
    BitWriter bits;
    bits.put(0, 3);
    bits.put(1, 1);
    bits.put(header.reduced ? 1 : 0, 1);
    if (header.reduced) {
        bits.put(header.level, 5);
    } else {
        bits.put(header.timing ? 1 : 0, 1);
        // Written as 9 in the decoder model, since the field stores the length minus one, and then
        // used as the width of both delays in each operating point. The two places must agree or
        // the later fields shift.
        constexpr unsigned kBufferDelayBits = 10;
        if (header.timing) {
            bits.put(1001, 32);
            bits.put(60000, 32);
            bits.put(1, 1);
            bits.putExpGolomb(5);
            bits.put(header.decoderModel ? 1 : 0, 1);
            if (header.decoderModel) {
                bits.put(kBufferDelayBits - 1, 5);
                bits.put(90000, 32);
                bits.put(4, 5);
                bits.put(4, 5);
            }
        }
        bits.put(header.displayDelay ? 1 : 0, 1);
        bits.put(header.points - 1, 5);
        for (unsigned i = 0; i < header.points; ++i) {
            bits.put(i == 0 ? 0 : 0x103, 12);
            bits.put(header.level, 5);
            if (header.level > 7)
                bits.put(1, 1);
            if (header.timing && header.decoderModel) {
                bits.put(1, 1);
                bits.put(100, kBufferDelayBits);
                bits.put(200, kBufferDelayBits);
                bits.put(0, 1);
            }
            if (header.displayDelay) {
                // Only odd-numbered points carry a delay value, so a reader has to honour the flag
                // point by point to stay aligned.
                bits.put(i % 2, 1);
                if (i % 2 != 0)
                    bits.put(3, 4);
            }
        }
    }
    // Both size fields are declared 16 bits wide, again as the length minus one. Sizes are stored
    // minus one too, so 65536 is written as 65535 and just fits.
    bits.put(15, 4);
    bits.put(15, 4);
    bits.put(header.width - 1, 16);
    bits.put(header.height - 1, 16);
    const Bytes payload = withTrailingBits(bits);
    // The size is a single byte, which is valid in this variable-length coding only below 128; the
    // headers built here stay well under that.
    Bytes obu { 0x0A, std::uint8_t(payload.size()) };
    obu.insert(obu.end(), payload.begin(), payload.end());
    return obu;
}

// An 'av1C' body: 4:2:0, 10-bit, with these configuration units.
Bytes av1C(const Bytes& units)
{
    // The sequence headers written here stop after the frame size, so the 6 samples and 10 bits
    // the tests expect come from these four bytes.
    Bytes out { 0x81, 0x08, 0x4C, 0x00 };
    out.insert(out.end(), units.begin(), units.end());
    return out;
}

std::optional<CodedPicture> av1(const Bytes& config, const Bytes& data = {}, std::size_t units = 64)
{
    return imglib::av1CodedPicture(config.data(), config.size(), data.data(), data.size(), units);
}

TEST(CodecConfig, Av1SequenceHeadersOfEveryLayout)
{
    const struct {
        const char* name;
        SequenceHeader header;
    } cases[] = {
        { "reduced still-picture header", { true, false, false, false, 1, 12, 4032, 3024 } },
        { "one operating point, main tier level", { false, false, false, false, 1, 5, 640, 480 } },
        { "timing info without a decoder model", { false, true, false, false, 1, 8, 1920, 1080 } },
        { "decoder model, display delays, three operating points",
            { false, true, true, true, 3, 9, 8000, 6000 } },
        { "the largest frame", { false, false, false, true, 2, 19, 65536, 65536 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPicture(av1(av1C(sequenceHeaderObu(c.header))), c.header.width, c.header.height, 6, 10);
    }
}

TEST(CodecConfig, Av1TakesTheLargestHeaderOfTheBoxAndTheData)
{
    const Bytes temporalDelimiter { 0x12, 0x00 };
    const Bytes frame { 0x32, 0x02, 0xAB, 0xCD };
    const Bytes small = sequenceHeaderObu({ true, false, false, false, 1, 4, 64, 48 });
    Bytes data = temporalDelimiter;
    const Bytes large = sequenceHeaderObu({ true, false, false, false, 1, 4, 16500, 16500 });
    // The large header sits between two other units, so the reader must step over the empty
    // delimiter by its size to reach it.
    data.insert(data.end(), large.begin(), large.end());
    data.insert(data.end(), frame.begin(), frame.end());
    expectPicture(av1(av1C(small), data), 16500, 16500, 6, 10);
    // With no units in the box, the header in the data is enough by itself.
    expectPicture(av1(av1C({}), data), 16500, 16500, 6, 10);
    expectPicture(av1(av1C(small), frame), 64, 48, 6, 10);
}

TEST(CodecConfig, Av1WithoutAReadableHeaderIsUnknown)
{
    const Bytes frame { 0x32, 0x02, 0xAB, 0xCD };
    Bytes cut = sequenceHeaderObu({});
    // Two bytes of unit header and size remain, with two of payload.
    cut.resize(4);
    cut[1] = 2; // the unit's size says what is left: the header ends early
    EXPECT_FALSE(av1(av1C({}), frame));
    EXPECT_FALSE(av1(av1C(cut)));
    EXPECT_FALSE(av1(Bytes { 0x81, 0x08 }));
    Bytes overrun = frame;
    // Only two bytes follow the size field, so a size of 100 overruns the data.
    overrun[1] = 100;
    EXPECT_FALSE(av1(av1C(sequenceHeaderObu({})), overrun));
    // The box and the data hold one unit each, so a budget of one runs out before the frame.
    EXPECT_FALSE(av1(av1C(sequenceHeaderObu({})), frame, 1));
}

} // namespace
