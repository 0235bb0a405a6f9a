// Colour reduction, palettes and releasing blocks.

#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <thread>

#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/BlockPool.h"
#include "imglib/FileBuffers.h"

namespace {

using namespace imglib_test;

class ReduceTest : public testing::Test {
protected:
    imglib::DibPtr read(const QImage& image, const char* name = "picture.png")
    {
        return readDib(dir.write(name, encodePng(image)));
    }

    ScratchDir dir;
};

QImage fromAfar(const QImage& image)
{
    return image.scaled(image.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void expectIndexedWithin(const PackedDib* dib, unsigned colours)
{
    ASSERT_EQ(dib->header.biBitCount, 8);
    ASSERT_GE(dib->header.biClrUsed, 1u);
    ASSERT_LE(dib->header.biClrUsed, colours);
    const std::uint8_t* rows = dibPixels(dib);
    for (int y = 0; y < dib->header.biHeight; ++y)
        for (int x = 0; x < dib->header.biWidth; ++x)
            ASSERT_LT(rows[dibRowStride(dib) * std::size_t(y) + std::size_t(x)], dib->header.biClrUsed);
}

TEST_F(ReduceTest, TrueColourPicturesGetAtMostTheCountAndCloserColoursWithMore)
{
    const QImage picture = photoLike(160, 120);
    const imglib::DibPtr source = read(picture);
    ASSERT_TRUE(source);
    // Mean error per channel, seen from a little way off (a quarter of the
    // size, where dithering blends), that each count must stay within.
    const std::pair<unsigned, double> counts[] = { { 2, 40.0 }, { 16, 8.0 }, { 256, 3.0 } };
    double previous = 1e9;
    for (const auto& [count, limit] : counts) {
        const imglib::DibPtr reduced(ReduceDIB(source.get(), count, 1));
        ASSERT_TRUE(reduced) << count << " code " << GetLastImgLibError();
        ASSERT_NE(reduced.get(), source.get());
        expectIndexedWithin(reduced.get(), count);
        EXPECT_EQ(reduced->header.biWidth, 160);
        EXPECT_EQ(reduced->header.biHeight, 120);
        const double error = meanChannelDifference(fromAfar(dibToImage(reduced.get())), fromAfar(picture));
        EXPECT_LT(error, limit) << count;
        EXPECT_LT(error, previous) << count;
        previous = error;
    }
    // The source is untouched and still the caller's.
    EXPECT_EQ(meanChannelDifference(dibToImage(source.get()), picture), 0.0);
}

TEST_F(ReduceTest, TwoColoursOfABlackAndWhitePictureAreBlackAndWhite)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 32, 64, Qt::black);
    const imglib::DibPtr source = read(picture);
    const imglib::DibPtr reduced(ReduceDIB(source.get(), 2, 1));
    ASSERT_TRUE(reduced);
    EXPECT_EQ(dibPixel(reduced.get(), 5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(dibPixel(reduced.get(), 60, 5), qRgb(255, 255, 255));
}

// Blurred, a dithered two-colour grey ramp keeps the ramp; without dithering
// it becomes two flat halves.
TEST_F(ReduceTest, DitheringKeepsTheToneOfAGradient)
{
    QImage ramp(256, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.setPixel(x, y, qRgb(x, x, x));
    const imglib::DibPtr source = read(ramp);
    auto toneError = [&](int option) {
        const imglib::DibPtr reduced(ReduceDIB(source.get(), 2, option));
        EXPECT_TRUE(reduced);
        const QImage blurred
            = dibToImage(reduced.get()).scaled(16, 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return meanChannelDifference(
            blurred, ramp.scaled(16, 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    };
    const double dithered = toneError(1), flat = toneError(0);
    EXPECT_LT(dithered, 20.0);
    EXPECT_LT(dithered, flat * 0.75);
}

TEST_F(ReduceTest, APictureThatAlreadyQualifiesIsReturnedItself)
{
    QImage four(8, 8, QImage::Format_Indexed8);
    four.setColorTable({ qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9) });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            four.setPixel(x, y, unsigned((x + y) % 4));
    const imglib::DibPtr source = read(four);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->header.biClrUsed, 4u);
    EXPECT_EQ(ReduceDIB(source.get(), 16, 1), source.get());
    EXPECT_EQ(ReduceDIB(source.get(), 256, 1), source.get());
    // Fewer colours than its table: an 8-bit picture is reduced too.
    const imglib::DibPtr two(ReduceDIB(source.get(), 2, 1));
    ASSERT_TRUE(two);
    ASSERT_NE(two.get(), source.get());
    expectIndexedWithin(two.get(), 2);
}

TEST_F(ReduceTest, BadArgumentsAreRefusedAndLeaveTheBlock)
{
    const imglib::DibPtr source = read(quadrants(8, 8));
    ASSERT_TRUE(source);
    EXPECT_EQ(ReduceDIB(nullptr, 256, 1), nullptr);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    for (const unsigned count : { 0u, 1u, 257u }) {
        EXPECT_EQ(ReduceDIB(source.get(), count, 1), nullptr) << count;
        EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    }
    // A block the library did not make.
    alignas(8) std::uint8_t foreign[256] = {};
    auto* fake = reinterpret_cast<PackedDib*>(foreign + 64);
    fake->header = { 40, 2, 2, 1, 32, kBiRgb, 16, 0, 0, 0, 0 };
    EXPECT_EQ(ReduceDIB(fake, 16, 1), nullptr);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    EXPECT_EQ(CreateDIBPalette(fake), nullptr);
    DIBFree(fake);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    EXPECT_EQ(meanChannelDifference(dibToImage(source.get()), quadrants(8, 8)), 0.0);
}

TEST_F(ReduceTest, ThePaletteHoldsTheTableInOrder)
{
    QImage three(4, 1, QImage::Format_Indexed8);
    three.setColorTable({ qRgb(0x12, 0x34, 0x56), qRgb(0xFF, 0, 0), qRgb(0, 0, 0xFF) });
    three.fill(0);
    const imglib::DibPtr source = read(three);
    ASSERT_TRUE(source);
    const std::unique_ptr<platform::Palette> palette(CreateDIBPalette(source.get()));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->entries, (std::vector<std::uint32_t> { 0x123456, 0xFF0000, 0x0000FF }));

    const imglib::DibPtr trueColour = read(quadrants(4, 4), "rgb.png");
    EXPECT_EQ(CreateDIBPalette(trueColour.get()), nullptr);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);

    const imglib::DibPtr reduced(ReduceDIB(trueColour.get(), 16, 1));
    const std::unique_ptr<platform::Palette> fromReduced(CreateDIBPalette(reduced.get()));
    ASSERT_TRUE(fromReduced);
    EXPECT_EQ(fromReduced->entries.size(), reduced->header.biClrUsed);
}

// While a picture is on the screen, the one it replaces is kept as the spare
// and serves the next picture of its size, so a run of same-sized
// photographs needs no fresh memory; a much smaller picture does not take it.
TEST_F(ReduceTest, AReplacedBlockServesTheNextPictureOfItsSize)
{
    const auto big = dir.write("big.png", encodePng(photoLike(600, 400)));
    const auto small = dir.write("small.png", encodePng(photoLike(60, 40)));
    PackedDib* first = ReadFileIntoDIB(big.c_str());
    ASSERT_NE(first, nullptr);
    const imglib::DibPtr shown = readDib(big);
    ASSERT_TRUE(shown);
    DIBFree(first);
    EXPECT_GT(imglib::BlockPool::instance().spareBytes(), 600u * 400u * 4u);
    PackedDib* third = ReadFileIntoDIB(big.c_str());
    EXPECT_EQ(third, first);
    DIBFree(third);
    const imglib::DibPtr tiny = readDib(small);
    ASSERT_TRUE(tiny);
    EXPECT_NE(tiny.get(), first);
    DIBFree(nullptr);
}

// The last picture released (the end of a show) takes the spare with it: the
// memory goes back to the system.
TEST_F(ReduceTest, ReleasingTheLastBlockKeepsNoSpare)
{
    const auto big = dir.write("big.png", encodePng(photoLike(600, 400)));
    imglib::DibPtr shown = readDib(big);
    imglib::DibPtr next = readDib(big);
    ASSERT_TRUE(shown && next);
    shown.reset();
    ASSERT_GT(imglib::BlockPool::instance().spareBytes(), 0u);
    next.reset();
    EXPECT_EQ(imglib::BlockPool::instance().spareBytes(), 0u);
}

// A JPEG is read from a buffer of the whole file, kept for the next file
// only while a picture is live: with the last one it goes too, and a read
// that makes no picture keeps none.
TEST_F(ReduceTest, TheFileBufferIsKeptOnlyWhilePicturesAreLive)
{
    const Bytes jpeg = encodeJpeg(photoLike(600, 400));
    const auto photo = dir.write("photo.jpg", jpeg);
    const auto broken = dir.write("broken.jpg", Bytes(jpeg.begin(), jpeg.begin() + 200));
    EXPECT_EQ(readDib(broken), nullptr);
    EXPECT_EQ(imglib::spareFileBufferBytes(), 0u);
    imglib::DibPtr shown = readDib(photo);
    ASSERT_TRUE(shown);
    EXPECT_GE(imglib::spareFileBufferBytes(), jpeg.size());
    imglib::DibPtr next = readDib(photo);
    ASSERT_TRUE(next);
    EXPECT_EQ(dibToImage(next.get()), dibToImage(shown.get()));
    shown.reset();
    next.reset();
    EXPECT_EQ(imglib::spareFileBufferBytes(), 0u);
}

// Threads reading and releasing at once share the one spare block; each
// gets whole, correct pictures (the sanitizers watch the memory).
TEST_F(ReduceTest, ThreadsReadAndReleaseAtOnce)
{
    const QImage picture = quadrants(64, 48);
    const auto file = dir.write("shared.png", encodePng(picture));
    std::vector<std::thread> threads;
    std::atomic<int> wrong { 0 };
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const imglib::DibPtr dib = readDib(file);
                if (!dib || dibPixel(dib.get(), 60, 40) != picture.pixel(60, 40))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A block released for good (the last one, returned to the system) is no
// block any more: releasing, reducing or asking a palette of it again is
// refused without reading the memory it pointed to.
TEST_F(ReduceTest, ABlockReleasedForGoodIsRefusedUnread)
{
    const auto path = dir.write("gone.png", encodePng(photoLike(60, 40)));
    PackedDib* gone = ReadFileIntoDIB(path.c_str());
    ASSERT_NE(gone, nullptr);
    DIBFree(gone);
    ASSERT_EQ(imglib::BlockPool::instance().spareBytes(), 0u);
    DIBFree(gone);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    EXPECT_EQ(ReduceDIB(gone, 16, 1), nullptr);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
    EXPECT_EQ(CreateDIBPalette(gone), nullptr);
    EXPECT_EQ(GetLastImgLibError(), kImgLibBadArgument);
}

} // namespace
