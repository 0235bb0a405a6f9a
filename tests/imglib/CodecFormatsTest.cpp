// HEIC, AVIF, JPEG XL and SVG: each is recognised by its content whatever the
// file's name, decodes to its pixels upright and over black, and a damaged
// or oversized file gets its error code before anything is decoded.

#include <gtest/gtest.h>

#include <functional>

#include "CodecFixtures.h"
#include "DibTestSupport.h"

namespace {

using namespace imglib_test;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Sizes each within the dimension limit whose product is beyond the pixel
// budget.
constexpr std::uint32_t kHugeSide = 30000;
// A square just beyond the pixel budget: should the check ever be lost, the
// decode it lets through stays near a gigabyte.
constexpr std::uint16_t kJustTooLargeSide = 16500;
// Within this many pixels of a border between quadrants colours may blend.
constexpr int kBorderMargin = 6;

struct Format {
    const char* name;
    // The file of the stored picture `stored` that `orientation` (EXIF
    // numbering) turns upright; a drawing ignores both and draws the
    // quadrants at kWidth x kHeight.
    std::function<Bytes(const QImage& stored, int orientation)> encode;
    // A header that claims a picture beyond the pixel budget.
    std::function<Bytes()> hugeClaim;
    // Largest channel difference in flat areas, and near the borders
    // allowed by kBorderMargin.
    int tolerance;
    bool orients;
};

Bytes svgFile(const QImage&, int)
{
    return svgQuadrants(kWidth, kHeight, std::to_string(kWidth), std::to_string(kHeight));
}

const Format kFormats[] = {
    { "HEIC", [](const QImage& image, int o) { return encodeHeif(image, HeifCodec::hevc, o); },
        [] {
            return withHeifSize(
                encodeHeif(quadrants(kWidth, kHeight), HeifCodec::hevc), kHugeSide, kHugeSide);
        },
        12, true },
    { "AVIF", [](const QImage& image, int o) { return encodeHeif(image, HeifCodec::av1, o); },
        [] {
            return withHeifSize(encodeHeif(quadrants(kWidth, kHeight), HeifCodec::av1), kHugeSide, kHugeSide);
        },
        12, true },
    { "JPEG XL codestream", [](const QImage& image, int o) { return encodeJxl(image, o); },
        [] { return jxlClaiming(kHugeSide, kHugeSide); }, 0, true },
    { "JPEG XL container", [](const QImage& image, int o) { return encodeJxl(image, o, true); },
        [] { return jxlClaiming(kHugeSide, kHugeSide); }, 0, true },
    { "SVG", svgFile,
        [] { return svgQuadrants(kWidth, kHeight, std::to_string(kHugeSide), std::to_string(kHugeSide)); }, 0,
        false },
};

bool nearBorder(int x, int y, int width, int height)
{
    return std::abs(2 * x + 1 - width) < 2 * kBorderMargin
        || std::abs(2 * y + 1 - height) < 2 * kBorderMargin;
}

// Every pixel away from the quadrants' borders has its quadrant's colour
// within the tolerance: a picture turned or mirrored the wrong way, or rows
// in the wrong order, would not.
void expectQuadrants(const PackedDib* dib, int tolerance, const std::string& label)
{
    ASSERT_EQ(dib->header.biWidth, kWidth) << label;
    ASSERT_EQ(dib->header.biHeight, kHeight) << label;
    ASSERT_EQ(dib->header.biBitCount, 32) << label;
    const QImage expected = quadrants(kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (nearBorder(x, y, kWidth, kHeight))
                continue;
            const QRgb ours = dibPixel(dib, x, y), wanted = expected.pixel(x, y);
            wrong += std::abs(qRed(ours) - qRed(wanted)) > tolerance
                || std::abs(qGreen(ours) - qGreen(wanted)) > tolerance
                || std::abs(qBlue(ours) - qBlue(wanted)) > tolerance || qAlpha(ours) != 0xFF;
        }
    EXPECT_EQ(wrong, 0) << label;
}

TEST(CodecFormats, DecodeToTheirPixelsWhateverTheFileIsCalled)
{
    ScratchDir dir;
    for (const Format& format : kFormats) {
        const Bytes file = format.encode(quadrants(kWidth, kHeight), 1);
        for (const char* name : { "picture", "picture.png", "picture.jpg" }) {
            int error = 0;
            const imglib::DibPtr dib = readDib(dir.write(name, file), &error);
            ASSERT_TRUE(dib) << format.name << " as " << name << ": code " << error;
            expectQuadrants(dib.get(), format.tolerance, std::string(format.name) + " as " + name);
        }
    }
}

TEST(CodecFormats, EveryOrientationComesOutUpright)
{
    ScratchDir dir;
    for (const Format& format : kFormats) {
        if (!format.orients)
            continue;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string label
                = std::string(format.name) + " orientation " + std::to_string(orientation);
            int error = 0;
            const imglib::DibPtr dib
                = readDib(dir.write("turned",
                              format.encode(storedFor(quadrants(kWidth, kHeight), orientation), orientation)),
                    &error);
            ASSERT_TRUE(dib) << label << ": code " << error;
            expectQuadrants(dib.get(), format.tolerance, label);
        }
    }
}

TEST(CodecFormats, TruncatedFilesAreUnsupported)
{
    ScratchDir dir;
    for (const Format& format : kFormats) {
        int error = 0;
        const imglib::DibPtr dib
            = readDib(dir.write("cut", firstHalf(format.encode(quadrants(kWidth, kHeight), 1))), &error);
        EXPECT_FALSE(dib) << format.name;
        EXPECT_EQ(error, kImgLibUnsupported) << format.name;
    }
}

// The files carry the data of a small picture or none at all: decoding
// them would fail as corrupt, so out of memory shows the size was refused
// from the header first.
TEST(CodecFormats, HeaderClaimingAHugePictureIsOutOfMemory)
{
    ScratchDir dir;
    for (const Format& format : kFormats) {
        int error = 0;
        const imglib::DibPtr dib = readDib(dir.write("huge", format.hugeClaim()), &error);
        EXPECT_FALSE(dib) << format.name;
        EXPECT_EQ(error, kImgLibOutOfMemory) << format.name;
    }
}

// libheif decodes a grid at the size its descriptor gives, not the size the
// picture's properties claim: a descriptor beyond the pixel budget is
// refused before libheif allocates it. libheif's HEVC encoder
// writes every picture as a grid of one tile.
TEST(CodecFormats, HeifGridBeyondThePixelBudgetIsOutOfMemory)
{
    ScratchDir dir;
    const Bytes heic = encodeHeif(quadrants(kWidth, kHeight), HeifCodec::hevc);
    int error = 0;
    EXPECT_FALSE(
        readDib(dir.write("grid", withHeifCanvas(heic, kJustTooLargeSide, kJustTooLargeSide)), &error));
    EXPECT_EQ(error, kImgLibOutOfMemory);
    // The same grid at its own size still decodes.
    EXPECT_TRUE(readDib(dir.write("grid", withHeifCanvas(heic, kWidth, kHeight)), &error))
        << "code " << error;
}

// libheif decodes into planes and a picture of its own before the copy into
// the block: a size whose block alone fits the budget is still refused when
// that working memory would not fit beside it.
TEST(CodecFormats, HeifWorkingMemoryCountsIntoThePixelBudget)
{
    constexpr std::uint32_t kSide = 12000; // 576 MB block, about 1.15 GB beside it
    ScratchDir dir;
    for (const HeifCodec codec : { HeifCodec::hevc, HeifCodec::av1 }) {
        const Bytes heif = withHeifSize(encodeHeif(quadrants(kWidth, kHeight), codec), kSide, kSide);
        int error = 0;
        EXPECT_FALSE(readDib(dir.write("large", heif), &error));
        EXPECT_EQ(error, kImgLibOutOfMemory);
    }
}

// Half-transparent colours over a transparent and an opaque stripe.
QImage translucent()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int alpha = y < kHeight / 4 ? 0 : y >= 3 * kHeight / 4 ? 255 : 128;
            image.setPixel(x, y, qRgba(x < kWidth / 2 ? 240 : 20, 120, x < kWidth / 2 ? 40 : 220, alpha));
        }
    return image;
}

struct AlphaFormat {
    const char* name;
    std::function<Bytes(const QImage&)> encode;
    int tolerance;
};

const AlphaFormat kAlphaFormats[] = {
    { "HEIC", [](const QImage& image) { return encodeHeif(image, HeifCodec::hevc); }, 12 },
    { "AVIF", [](const QImage& image) { return encodeHeif(image, HeifCodec::av1); }, 12 },
    { "HEIC, associated alpha",
        [](const QImage& image) { return encodeHeif(image, HeifCodec::hevc, 1, true); }, 12 },
    { "JPEG XL", [](const QImage& image) { return encodeJxl(image); }, 1 },
};

TEST(CodecFormats, TransparencyIsLaidOverBlack)
{
    ScratchDir dir;
    const QImage image = translucent();
    for (const AlphaFormat& format : kAlphaFormats) {
        int error = 0;
        const imglib::DibPtr dib = readDib(dir.write("alpha", format.encode(image)), &error);
        ASSERT_TRUE(dib) << format.name << ": code " << error;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Away from the one border of colour (down the middle) and
                // the two of alpha (a quarter from the top and the bottom).
                if (std::abs(2 * x + 1 - kWidth) < 2 * kBorderMargin
                    || std::abs(4 * y + 2 - kHeight) < 4 * kBorderMargin
                    || std::abs(4 * y + 2 - 3 * kHeight) < 4 * kBorderMargin)
                    continue;
                const QRgb source = image.pixel(x, y), ours = dibPixel(dib.get(), x, y);
                const auto overBlack = [&](int channel) { return channel * qAlpha(source) / 255; };
                wrong += std::abs(qRed(ours) - overBlack(qRed(source))) > format.tolerance
                    || std::abs(qGreen(ours) - overBlack(qGreen(source))) > format.tolerance
                    || std::abs(qBlue(ours) - overBlack(qBlue(source))) > format.tolerance
                    || qAlpha(ours) != 0xFF;
            }
        EXPECT_EQ(wrong, 0) << format.name;
    }
}

TEST(CodecFormats, GreyJpegXlComesOutInGreys)
{
    ScratchDir dir;
    QImage ramp(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ramp.setPixel(x, y, qRgb(x * 4, x * 4, x * 4));
    int error = 0;
    const imglib::DibPtr dib = readDib(dir.write("grey", encodeJxl(ramp, 1, false, true)), &error);
    ASSERT_TRUE(dib) << "code " << error;
    EXPECT_EQ(maxChannelDifference(dibToImage(dib.get()), ramp), 0);
}

} // namespace
