// JPEGs without restart markers cut into strips from an index of their
// entropy-coded data: each strip's own JPEG decodes to the rows of the
// one-pass decode bit for bit, for every sampling and for tables made for
// the picture; files the index does not hold decode as before.

#include "imglib/JpegEntropyIndex.h"

#include <gtest/gtest.h>

#include <thread>

#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/JpegIndexedStrip.h"
#include "imglib/JpegParallelIndex.h"

namespace {

using namespace imglib_test;

constexpr int kQuality = 90;
// Large enough to be decoded in strips; odd sizes leave partial MCUs.
constexpr int kWidth = 2111;
constexpr int kHeight = 2037;

struct Sampling {
    const char* label;
    int components; // 1 grey, 3 colour
    int horizontal; // luma sampling factors (colour only)
    int vertical;
    JpegCoding coding;
};

constexpr Sampling kSamplings[] = {
    { "4:2:0", 3, 2, 2, JpegCoding::standardTables },
    { "4:2:2", 3, 2, 1, JpegCoding::standardTables },
    { "4:4:4", 3, 1, 1, JpegCoding::standardTables },
    { "4:4:0", 3, 1, 2, JpegCoding::standardTables },
    { "grey", 1, 1, 1, JpegCoding::standardTables },
    { "4:2:0, optimised tables", 3, 2, 2, JpegCoding::optimisedTables },
    { "grey, optimised tables", 1, 1, 1, JpegCoding::optimisedTables },
};

Bytes encoded(const QImage& image, const Sampling& with)
{
    return encodeJpegWithRestarts(
        image, with.components, with.horizontal, with.vertical, 0, 0, kQuality, with.coding);
}

// The rows [first, end) of `image`.
QImage rowsOf(const QImage& image, int first, int end)
{
    return image.copy(0, first, image.width(), end - first);
}

// Every strip of every cut, decoded from its own JPEG, shows the rows it
// keeps as the one-pass decode of the whole file does.
void expectStripsAsOnePass(const Bytes& jpeg, const std::string& label)
{
    const auto index = imglib::indexJpegEntropy(jpeg.data(), jpeg.size());
    ASSERT_TRUE(index.has_value()) << label;
    const QImage whole = decodedInOnePass(jpeg);
    for (const unsigned count : { 2U, 7U, 16U }) {
        for (const imglib::JpegStrip& strip : imglib::cutJpegStrips(*index, count)) {
            const QImage decoded = decodedInOnePass(imglib::jpegOfIndexedStrip(jpeg.data(), *index, strip));
            const int top = int(strip.decodeFirst * index->mcuHeight);
            ASSERT_EQ(
                decoded.height(), int(std::min(strip.decodeEnd * index->mcuHeight, index->height)) - top)
                << label;
            EXPECT_EQ(
                maxChannelDifference(rowsOf(decoded, int(strip.keepFirst) - top, int(strip.keepEnd) - top),
                    rowsOf(whole, int(strip.keepFirst), int(strip.keepEnd))),
                0)
                << label << ", " << count << " strips, rows " << strip.keepFirst << " to " << strip.keepEnd;
        }
    }
}

TEST(JpegEntropyIndex, StripsDecodeToTheOnePassRowsBitForBit)
{
    const QImage image = photoLike(kWidth, kHeight, 11);
    for (const Sampling& with : kSamplings)
        expectStripsAsOnePass(encoded(image, with), with.label);
}

TEST(JpegEntropyIndex, APictureReadInStripsIsTheOnePassDecode)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: pictures are decoded in one pass";
    const QImage image = photoLike(kWidth, kHeight, 13);
    const ScratchDir scratch;
    for (const Sampling& with : kSamplings) {
        const Bytes jpeg = encoded(image, with);
        int error = 0;
        const imglib::DibPtr dib = readDib(scratch.write("indexed.jpg", jpeg), &error);
        ASSERT_TRUE(dib) << with.label << ": code " << error;
        EXPECT_EQ(maxChannelDifference(dibToImage(dib.get()), decodedInOnePass(jpeg)), 0) << with.label;
    }
}

// Walks begun in the middle of the data, shared among threads, find the
// row starts the walk from the start finds.
TEST(JpegEntropyIndex, TheWalkSharedAmongThreadsFindsTheSameRowStarts)
{
    const QImage image = photoLike(kWidth, kHeight, 23);
    for (const Sampling& with : kSamplings) {
        const Bytes jpeg = encoded(image, with);
        const auto serial = imglib::indexJpegEntropy(jpeg.data(), jpeg.size());
        ASSERT_TRUE(serial.has_value()) << with.label;
        for (const unsigned threads : { 2U, 3U, 8U }) {
            imglib::JpegEntropyIndex shared = *serial;
            shared.rowStarts.clear();
            ASSERT_TRUE(imglib::walkInParallel(jpeg.data(), jpeg.size(), shared, threads, 4096))
                << with.label << ", " << threads << " threads";
            ASSERT_EQ(shared.rowStarts.size(), serial->rowStarts.size()) << with.label;
            for (std::size_t row = 0; row < serial->rowStarts.size(); ++row) {
                const auto &mine = shared.rowStarts[row], &theirs = serial->rowStarts[row];
                EXPECT_TRUE(mine.offset == theirs.offset && mine.bit == theirs.bit
                    && mine.bitsBefore == theirs.bitsBefore && mine.firstDc == theirs.firstDc)
                    << with.label << ", " << threads << " threads, row " << row;
            }
        }
    }
}

// Each row of MCUs a flat grey of its own, a step brighter than the one
// above: with tables made for it the DC differences take few categories and
// most rows' own DC values cannot be coded, so strips begin only where they
// can.
TEST(JpegEntropyIndex, StripsBeginOnlyWhereTheFirstDcValuesCanBeCoded)
{
    QImage steps(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const int grey = 20 + (y / 16) * 215 / (kHeight / 16);
        std::fill_n(reinterpret_cast<QRgb*>(steps.scanLine(y)), kWidth, qRgb(grey, grey, grey));
    }
    const Bytes jpeg = encodeJpegWithRestarts(steps, 3, 2, 2, 0, 0, kQuality, JpegCoding::optimisedTables);
    const auto index = imglib::indexJpegEntropy(jpeg.data(), jpeg.size());
    ASSERT_TRUE(index.has_value());
    EXPECT_GT(index->rows.size(), 1U);
    EXPECT_LT(index->rows.size(), index->mcuRows / 2);
    expectStripsAsOnePass(jpeg, "steps, optimised tables");
}

// Bytes after the end-of-image marker are not the decoder's business.
TEST(JpegEntropyIndex, DataAfterTheEndOfImageIsLeftAlone)
{
    Bytes jpeg = encoded(photoLike(kWidth, kHeight, 17), kSamplings[0]);
    jpeg.insert(jpeg.end(), { 0x12, 0xFF, 0x00, 0xFF, 0xD9, 0x34 });
    expectStripsAsOnePass(jpeg, "trailing bytes");
}

// The offset of the first `marker` segment.
std::size_t segmentAt(const Bytes& jpeg, std::uint8_t marker)
{
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == marker)
            return at;
    return 0;
}

Bytes patched(Bytes jpeg, std::uint8_t marker, std::size_t offsetInSegment, std::uint8_t value)
{
    jpeg[segmentAt(jpeg, marker) + offsetInSegment] = value;
    return jpeg;
}

TEST(JpegEntropyIndex, FilesItDoesNotHoldDecodeAsBefore)
{
    const QImage image = photoLike(kWidth, kHeight, 19);
    const Bytes plain = encoded(image, kSamplings[0]);
    const std::size_t scanData = segmentAt(plain, 0xDA) + 2
        + (std::size_t(plain[segmentAt(plain, 0xDA) + 2]) << 8) + plain[segmentAt(plain, 0xDA) + 3];
    Bytes filled = plain;
    filled.insert(filled.end() - 2, { 0xFF, 0xFF });
    Bytes garbled = plain;
    // Ones into the data (stuffed 0xFF bytes): sixteen of them are no code.
    for (std::size_t at = scanData + (plain.size() - scanData) / 2, end = at + 64; at < end; at += 2) {
        garbled[at] = 0xFF;
        garbled[at + 1] = 0x00;
    }
    struct Case {
        const char* label;
        Bytes jpeg;
        bool decodes; // else the decoder refuses it too
    };
    const Case cases[] = {
        { "progressive", encodeJpeg(image, kQuality, -1, true), true },
        { "arithmetic coding", encodeJpegWithRestarts(image, 3, 2, 2, 0, 0, kQuality, JpegCoding::arithmetic),
            true },
        { "restart markers", encodeJpegWithRestarts(image, 3, 2, 2, 1, 0, kQuality), true },
        { "cut in the middle of an MCU",
            Bytes(plain.begin(), plain.begin() + std::ptrdiff_t(plain.size() / 2)), true },
        { "scan data without its last bytes", Bytes(plain.begin(), plain.end() - 40), true },
        { "fill bytes before the end marker", filled, true },
        { "garbled data", garbled, true },
        { "12-bit samples", patched(plain, 0xC0, 4, 12), false },
        { "height given later (DNL)", patched(patched(plain, 0xC0, 5, 0), 0xC0, 6, 0), false },
        { "five components", patched(plain, 0xC0, 9, 5), false },
        { "a scan of one component of three", patched(plain, 0xDA, 4, 1), false },
        { "a spectral selection", patched(plain, 0xDA, 4 + 1 + 6 + 1, 5), true },
        { "an undefined table", patched(plain, 0xDA, 4 + 1 + 1, 0x22), false },
        { "an overfull Huffman table", patched(plain, 0xC4, 4 + 1 + 1, 0xFF), false },
    };
    const ScratchDir scratch;
    for (const Case& file : cases) {
        EXPECT_FALSE(imglib::indexJpegEntropy(file.jpeg.data(), file.jpeg.size()).has_value()) << file.label;
        const imglib::DibPtr dib = readDib(scratch.write("refused.jpg", file.jpeg));
        EXPECT_EQ(bool(dib), file.decodes) << file.label;
        if (dib) {
            EXPECT_EQ(maxChannelDifference(dibToImage(dib.get()), decodedInOnePass(file.jpeg)), 0)
                << file.label;
        }
    }
}

} // namespace
