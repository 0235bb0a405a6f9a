// PNG decoding: every kind of pixel lands in the block as Qt's reader shows
// it, 16-bit channels round as Qt rounds them, and damage is refused.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

#include <spng.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"

namespace {

using namespace imglib_test;

QRgb overBlack(QRgb colour)
{
    return qPremultiply(colour) | 0xFF000000u;
}

QImage qtRead(const Bytes& png)
{
    QByteArray data(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// A few pixels of every sort: opaque, translucent, clear.
QImage sampler(QImage::Format format)
{
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 255 - x * 30, y == 4 ? 0 : 255 - x * 20 * (y % 2)));
    return image.convertToFormat(format);
}

struct KindCase {
    const char* name;
    QImage::Format format;
    unsigned bitCount;
};

// Qt writes each of these formats as its own kind of PNG (RGB, RGBA, grey 8
// and 16, palette with alpha, 1-bit, 16-bit RGBA).
TEST(Png, EveryKindOfPixelLandsBottomUpAsQtShowsIt)
{
    const KindCase cases[] = {
        { "rgb", QImage::Format_RGB32, 32 },
        { "rgba", QImage::Format_ARGB32, 32 },
        { "grey", QImage::Format_Grayscale8, 32 },
        { "grey16", QImage::Format_Grayscale16, 32 },
        { "palette", QImage::Format_Indexed8, 8 },
        { "mono", QImage::Format_Mono, 8 },
        { "rgba16", QImage::Format_RGBA64, 32 },
    };
    ScratchDir dir;
    for (const KindCase& kind : cases) {
        const Bytes png = encodePng(sampler(kind.format));
        const QImage reference = qtRead(png);
        const imglib::DibPtr dib = readDib(dir.write(std::string(kind.name) + ".png", png));
        ASSERT_TRUE(dib) << kind.name;
        EXPECT_EQ(dib->header.biBitCount, kind.bitCount) << kind.name;
        ASSERT_EQ(dib->header.biWidth, reference.width()) << kind.name;
        ASSERT_EQ(dib->header.biHeight, reference.height()) << kind.name;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                ASSERT_EQ(dibPixel(dib.get(), x, y), overBlack(reference.pixel(x, y)))
                    << kind.name << " at " << x << "," << y;
    }
}

// A 16-bit RGB PNG with a transparent colour, made by libspng's encoder.
Bytes rgb16WithTransparentColour(const std::vector<std::uint16_t>& samples, std::uint16_t keyRed,
    std::uint16_t keyGreen, std::uint16_t keyBlue)
{
    spng_ctx* encoder = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header {};
    header.width = std::uint32_t(samples.size() / 3);
    header.height = 1;
    header.bit_depth = 16;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(encoder, &header);
    spng_trns transparency {};
    transparency.red = keyRed;
    transparency.green = keyGreen;
    transparency.blue = keyBlue;
    spng_set_trns(encoder, &transparency);
    EXPECT_EQ(
        spng_encode_image(encoder, samples.data(), samples.size() * 2, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
        0);
    std::size_t size = 0;
    int error = 0;
    auto* png = static_cast<std::uint8_t*>(spng_get_png_buffer(encoder, &size, &error));
    Bytes bytes(png, png + size);
    std::free(png);
    spng_ctx_free(encoder);
    return bytes;
}

// Qt 6.4 garbles the alpha of such files, so the rule itself is the reference:
// only the exact transparent colour is clear (black over the backdrop), and
// every channel rounds to the nearest of 8 bits.
TEST(Png, SixteenBitChannelsRoundAndOnlyTheTransparentColourIsClear)
{
    const std::vector<std::uint16_t> samples = {
        0x1234, 0x5678, 0x9ABC, // the transparent colour
        0x1234, 0x5678, 0x9ABD, // one step off it
        0xFFFF, 0x0000, 0x7FFF, // 0x7FFF rounds up to 0x80, where cutting gives 0x7F
        0x0080, 0x017F, 0xFF7F, // 0x0080 rounds up to 1, 0x017F down to 1
    };
    const QRgb expected[] = { 0xFF000000u, 0xFF12569Au, 0xFFFF0080u, 0xFF0101FFu };
    ScratchDir dir;
    const imglib::DibPtr dib
        = readDib(dir.write("keyed.png", rgb16WithTransparentColour(samples, 0x1234, 0x5678, 0x9ABC)));
    ASSERT_TRUE(dib);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dibPixel(dib.get(), x, 0), expected[x]) << x;
}

// Offsets of the first chunk of a type in a PNG.
std::size_t chunkAt(const Bytes& png, const char* type)
{
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16
            | std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + std::ptrdiff_t(at + 4)))
            return at;
        at += 12 + length;
    }
    return png.size();
}

Bytes withByteFlipped(Bytes png, std::size_t at)
{
    png.at(at) ^= 0x01;
    return png;
}

Bytes withTextChunk(const Bytes& png)
{
    // A tEXt chunk whose CRC is wrong, after the header.
    const std::string chunk("\0\0\0\3tEXta\0b\1\2\3\4", 15);
    Bytes out = png;
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());
    return out;
}

TEST(Png, DamageToThePictureIsUnsupportedAndToAnAncillaryChunkIsSkipped)
{
    const Bytes png = encodePng(photoLike(64, 48));
    const std::size_t data = chunkAt(png, "IDAT");
    const std::size_t dataLength = std::size_t(png[data + 2]) << 8 | png[data + 3];
    ASSERT_LT(data, png.size());
    ScratchDir dir;
    const std::pair<const char*, Bytes> refused[] = {
        { "cut.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(data + 8 + dataLength / 2)) },
        { "no-end.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(data + 8 + dataLength)) },
        { "data-crc.png", withByteFlipped(png, data + 8 + dataLength) },
        { "header-crc.png", withByteFlipped(png, 29) },
    };
    for (const auto& [name, bytes] : refused) {
        int error = 0;
        EXPECT_FALSE(readDib(dir.write(name, bytes), &error)) << name;
        EXPECT_EQ(error, kImgLibUnsupported) << name;
    }
    const imglib::DibPtr dib = readDib(dir.write("bad-text.png", withTextChunk(png)));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 64);
}

} // namespace
