// JPEG decoding: upright photographs for every EXIF orientation, damaged
// files, and that no file's state carries over to the next.

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/JpegFrame.h"
#include "imglib/JpegScans.h"

namespace {

using namespace imglib_test;

// Colours of flat JPEG areas come back within a few steps.
constexpr int kFlatAreaTolerance = 12;
// Within this many pixels of a border between quadrants colours may blend.
constexpr int kBorderMargin = 5;
constexpr int kBleedTolerance = 48;

void expectQuadrantsUpright(const PackedDib* dib, int width, int height, const std::string& label)
{
    ASSERT_EQ(dib->header.biWidth, width) << label;
    ASSERT_EQ(dib->header.biHeight, height) << label;
    const QImage expected = quadrants(width, height);
    for (const QPoint at : { QPoint(width / 4, height / 4), QPoint(3 * width / 4, height / 4),
             QPoint(width / 4, 3 * height / 4), QPoint(3 * width / 4, 3 * height / 4) }) {
        const QRgb ours = dibPixel(dib, at.x(), at.y()), wanted = expected.pixel(at);
        EXPECT_NEAR(qRed(ours), qRed(wanted), kFlatAreaTolerance)
            << label << " at " << at.x() << "," << at.y();
        EXPECT_NEAR(qGreen(ours), qGreen(wanted), kFlatAreaTolerance) << label;
        EXPECT_NEAR(qBlue(ours), qBlue(wanted), kFlatAreaTolerance) << label;
    }
    // Every pixel away from the quadrants' borders (where subsampled colour
    // bleeds), corners and partial blocks on the edges included, has its
    // quadrant's colour: a strip turned the wrong way would not.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (std::abs(2 * x + 1 - width) < 2 * kBorderMargin
                || std::abs(2 * y + 1 - height) < 2 * kBorderMargin)
                continue;
            const QRgb ours = dibPixel(dib, x, y), wanted = expected.pixel(x, y);
            wrong += std::abs(qRed(ours) - qRed(wanted)) > kBleedTolerance
                || std::abs(qGreen(ours) - qGreen(wanted)) > kBleedTolerance
                || std::abs(qBlue(ours) - qBlue(wanted)) > kBleedTolerance;
        }
    EXPECT_EQ(wrong, 0) << label;
}

struct OrientationCase {
    int width;
    int height;
    int subsampling;
};

// Sizes with whole 16 x 16 blocks and with partial blocks on both edges, in
// both subsamplings: every turn must place the partial edge blocks too.
const OrientationCase kOrientationSizes[] = {
    { 64, 48, TJSAMP_420 },
    { 37, 23, TJSAMP_420 },
    { 41, 30, TJSAMP_444 },
};

TEST(JpegOrientation, EveryExifOrientationComesOutUpright)
{
    ScratchDir dir;
    for (const OrientationCase& size : kOrientationSizes) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            for (const bool bigEndian : { false, true }) {
                const QImage stored = storedFor(quadrants(size.width, size.height), orientation);
                const Bytes jpeg
                    = withExifOrientation(encodeJpeg(stored, 95, size.subsampling), orientation, bigEndian);
                const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height)
                    + " orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II");
                int error = 0;
                const imglib::DibPtr dib = readDib(dir.write("turned.jpg", jpeg), &error);
                ASSERT_TRUE(dib) << label << " code " << error;
                expectQuadrantsUpright(dib.get(), size.width, size.height, label);
            }
        }
    }
}

TEST(JpegOrientation, UnknownOrMalformedOrientationsLeaveThePictureAsStored)
{
    ScratchDir dir;
    const Bytes plain = encodeJpeg(quadrants(32, 32));
    Bytes cutExif = withExifOrientation(plain, 6);
    cutExif[5] = 12; // APP1 length now ends inside the TIFF header
    for (const Bytes& jpeg : { withExifOrientation(plain, 0), withExifOrientation(plain, 9), cutExif }) {
        const imglib::DibPtr dib = readDib(dir.write("odd.jpg", jpeg));
        ASSERT_TRUE(dib);
        expectQuadrantsUpright(dib.get(), 32, 32, "as stored");
    }
}

TEST(JpegDamage, ATruncatedFileShowsItsDecodedPart)
{
    ScratchDir dir;
    const QImage picture = photoLike(256, 256);
    Bytes jpeg = encodeJpeg(picture);
    jpeg.resize(jpeg.size() * 6 / 10);
    int error = 0;
    const imglib::DibPtr dib = readDib(dir.write("cut.jpg", jpeg), &error);
    ASSERT_TRUE(dib) << "code " << error;
    ASSERT_EQ(dib->header.biWidth, 256);
    ASSERT_EQ(dib->header.biHeight, 256);
    const QImage ours = dibToImage(dib.get());
    EXPECT_LT(meanChannelDifference(ours.copy(0, 0, 256, 64), picture.copy(0, 0, 256, 64)), 6.0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(qAlpha(dibPixel(dib.get(), x, y)), 255);
}

// Quarter-turned files take their own decoding path: damage there is
// answered as anywhere else, and a failure leaks nothing (the sanitizers'
// leak check watches this).
TEST(JpegDamage, DamagedQuarterTurnedFilesDecodeOrAreRefused)
{
    ScratchDir dir;
    const QImage upright = photoLike(96, 64);
    for (int orientation = 5; orientation <= 8; ++orientation) {
        const Bytes whole = withExifOrientation(encodeJpeg(storedFor(upright, orientation)), orientation);
        Bytes cut = whole;
        cut.resize(whole.size() * 7 / 10);
        const imglib::DibPtr truncated = readDib(dir.write("cut.jpg", cut));
        ASSERT_TRUE(truncated) << orientation;
        EXPECT_EQ(truncated->header.biWidth, 96);
        EXPECT_EQ(truncated->header.biHeight, 64);
        int error = 0;
        EXPECT_FALSE(readDib(dir.write("broken.jpg", withJpegSize(whole, 0, 64)), &error));
        EXPECT_EQ(error, kImgLibUnsupported) << orientation;
        Bytes scrambled = whole;
        for (std::size_t i = scrambled.size() / 2; i < scrambled.size() - 2; i += 7)
            scrambled[i] = std::uint8_t(scrambled[i] * 31 + 7);
        const imglib::DibPtr noisy = readDib(dir.write("noisy.jpg", scrambled), &error);
        EXPECT_TRUE(noisy || error == kImgLibUnsupported) << orientation;
    }
}

TEST(JpegDamage, HeadersWithoutAPictureAreUnsupported)
{
    ScratchDir dir;
    const Bytes whole = encodeJpeg(quadrants(16, 16));
    const Bytes cases[] = {
        { 0xFF, 0xD8 },
        { 0xFF, 0xD8, 0xFF, 0xD9 },
        Bytes(whole.begin(), whole.begin() + 40),
        withJpegSize(whole, 16, 0),
    };
    for (const Bytes& jpeg : cases) {
        int error = 0;
        EXPECT_FALSE(readDib(dir.write("broken.jpg", jpeg), &error));
        EXPECT_EQ(error, kImgLibUnsupported);
    }
}

// A failed file must not leave the decoder in a state that spoils the next.
TEST(JpegDamage, AFailedFileDoesNotSpoilTheNext)
{
    ScratchDir dir;
    const Bytes good = encodeJpeg(quadrants(32, 32));
    const auto broken = dir.write("broken.jpg", Bytes(good.begin(), good.begin() + 40));
    const auto fine = dir.write("fine.jpg", good);
    EXPECT_FALSE(readDib(broken));
    const imglib::DibPtr dib = readDib(fine);
    ASSERT_TRUE(dib);
    expectQuadrantsUpright(dib.get(), 32, 32, "after a failure");
}

// Motion-JPEG frames carry no Huffman tables of their own; a decoder that
// kept the previous file's tables turned them into noise.
TEST(JpegDamage, EachFileIsDecodedWithItsOwnTables)
{
    SKIP_WITHOUT_CORPUS();
    const auto folder = corpusDir() / "jpeg-reftest";
    ASSERT_TRUE(readDib(folder / "grayscale_square.jpg"));
    const imglib::DibPtr frame = readDib(folder / "mjpeg.jpg");
    ASSERT_TRUE(frame);
    const QImage expected(QString::fromStdString((folder / "mjpeg.png").string()));
    EXPECT_LE(maxChannelDifference(dibToImage(frame.get()), expected), 4);
}

TEST(JpegLimits, SizesBeyondTheBudgetAreRefusedBeforeDecoding)
{
    ScratchDir dir;
    const Bytes small = encodeJpeg(quadrants(16, 16));
    // 65,500 (libjpeg's own largest size) squared is 16 times the budget;
    // 16,385 x 16,385 just over it.
    for (const auto& [width, height] : { std::pair { 65500, 65500 }, std::pair { 16385, 16385 } }) {
        int error = 0;
        EXPECT_FALSE(readDib(dir.write("huge.jpg", withJpegSize(small, width, height)), &error));
        EXPECT_EQ(error, kImgLibOutOfMemory) << width << "x" << height;
    }
    const imglib::DibPtr single = readDib(dir.write("one.jpg", encodeJpeg(quadrants(1, 1))));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->header.biWidth, 1);
}

struct CoefficientCase {
    const char* name;
    Bytes jpeg;
    std::uint64_t bytes;
};

// A progressive file makes libjpeg-turbo hold every coefficient (2 bytes a
// sample, padded to whole MCUs); a baseline file none.
TEST(JpegLimits, ProgressiveFilesCountTheirCoefficients)
{
    const QImage picture = photoLike(40, 24);
    const CoefficientCase cases[] = {
        { "baseline", encodeJpeg(picture, 90, TJSAMP_444), 0 },
        { "progressive 4:4:4", encodeJpeg(picture, 90, TJSAMP_444, true), 40 * 24 * 3 * 2 },
        // Luma of 48 x 32 (whole 16 x 16 MCUs), chroma 24 x 16 twice.
        { "progressive 4:2:0", encodeJpeg(picture, 90, TJSAMP_420, true), (48 * 32 + 2 * 24 * 16) * 2 },
        { "progressive grey", encodeJpeg(picture, 90, TJSAMP_GRAY, true), 40 * 24 * 2 },
        { "cut before the frame", Bytes { 0xFF, 0xD8, 0xFF, 0xC2, 0x00 }, 0 },
    };
    for (const CoefficientCase& c : cases)
        EXPECT_EQ(imglib::jpegCoefficientBytes(c.jpeg.data(), c.jpeg.size()), c.bytes) << c.name;
}

// Scans are counted as the decoder meets them: not the bytes of a segment's
// payload nor those of the entropy-coded data that look like a marker.
TEST(JpegLimits, ScansAreCountedAsTheDecoderMeetsThem)
{
    const QImage picture = photoLike(64, 48);
    Bytes withMarkerInComment = encodeJpeg(picture, 90, TJSAMP_444, true);
    const Bytes comment { 0xFF, 0xFE, 0x00, 0x06, 0xFF, 0xDA, 0xFF, 0xDA };
    withMarkerInComment.insert(withMarkerInComment.begin() + 2, comment.begin(), comment.end());
    const struct {
        const char* name;
        Bytes jpeg;
        std::uint64_t stopAfter;
        std::uint64_t scans;
    } cases[] = {
        { "baseline", encodeJpeg(picture, 90, TJSAMP_444), 500, 1 },
        { "libjpeg's colour progression", encodeJpeg(picture, 90, TJSAMP_420, true), 500, 10 },
        { "libjpeg's grey progression", encodeJpeg(picture, 90, TJSAMP_GRAY, true), 500, 6 },
        { "start-of-scan bytes in a comment", withMarkerInComment, 500, 10 },
        { "every coefficient refined bit by bit", progressiveJpegOfManyScans(picture), 500, 316 },
        { "counted only past the limit", progressiveJpegOfManyScans(picture), 64, 65 },
        { "cut inside a segment", Bytes { 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x40, 0x01 }, 500, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(imglib::countJpegScans(c.jpeg.data(), c.jpeg.size(), c.stopAfter), c.scans) << c.name;
}

// A picture whose block fits the budget but whose block and coefficients
// together do not is refused before decoding.
TEST(JpegLimits, AProgressiveFileIsRefusedWhenItsCoefficientsDoNotFit)
{
    ScratchDir dir;
    const Bytes progressive = encodeJpeg(quadrants(16, 16), 90, TJSAMP_444, true);
    int error = 0;
    EXPECT_FALSE(readDib(dir.write("deep.jpg", withJpegSize(progressive, 14000, 14000)), &error));
    EXPECT_EQ(error, kImgLibOutOfMemory);
}

TEST(JpegLayout, TrueColourBlocksAreOpaqueBgrxRowsBottomUp)
{
    ScratchDir dir;
    const imglib::DibPtr dib = readDib(dir.write("q.jpg", encodeJpeg(quadrants(32, 16), 100, TJSAMP_444)));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biBitCount, 32);
    EXPECT_EQ(dib->header.biClrUsed, 0u);
    EXPECT_EQ(dib->header.biSizeImage, 32u * 4 * 16);
    // The first row in memory is the bottom one: blue on the left.
    const std::uint8_t* bottomLeft = dibPixels(dib.get());
    EXPECT_GT(bottomLeft[0], 240); // B
    EXPECT_LT(bottomLeft[2], 16); // R
    EXPECT_EQ(bottomLeft[3], 0xFF);
}

} // namespace
