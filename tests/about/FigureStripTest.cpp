#include <gtest/gtest.h>

#include <set>

#include <QtGui/QImage>

#include "about/FigureFrames.h"
#include "tests/about/FigureTestSupport.h"

using namespace about_test;

namespace {

int figurePixels(const QImage& strip, int index)
{
    int count = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            count += strip.pixel(kFrameWidth * index + x, y) != strip.pixel(0, 0);
    return count;
}

QImage frameOf(const QImage& strip, int index)
{
    return strip.copy(kFrameWidth * index, 0, kFrameWidth, kFrameHeight)
        .convertToFormat(QImage::Format_RGB32);
}

TEST(FigureStrip, IsTwelveFramesOfEightBitsOnBlack)
{
    const QImage strip = loadFigureStrip();
    ASSERT_FALSE(strip.isNull()) << "bitmap 130 is missing from the resources";
    EXPECT_EQ(strip.size(), QSize(264, 50));
    EXPECT_EQ(strip.format(), QImage::Format_Indexed8);
    EXPECT_EQ(strip.colorCount(), 256);
    EXPECT_EQ(strip.pixel(0, 0), qRgb(0, 0, 0));
}

// Every frame holds the figure, no two frames are alike (it turns), and a
// frame's figure stays inside its own 22 columns: the edge columns are
// background, so neighbouring frames never bleed into each other.
TEST(FigureStrip, EveryFrameHoldsADifferentStepOfTheTurn)
{
    const QImage strip = loadFigureStrip();
    ASSERT_FALSE(strip.isNull());
    std::set<QByteArray> seen;
    for (int index = 0; index < kFrames; ++index) {
        SCOPED_TRACE(index);
        EXPECT_GT(figurePixels(strip, index), 150);
        const QImage frame = frameOf(strip, index);
        seen.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes()));
        for (int y = 0; y < kFrameHeight; ++y) {
            EXPECT_EQ(frame.pixel(0, y), qRgb(0, 0, 0));
            EXPECT_EQ(frame.pixel(kFrameWidth - 1, y), qRgb(0, 0, 0));
        }
    }
    EXPECT_EQ(seen.size(), std::size_t(kFrames));
}

// A strip of our own: black behind, figure pixels of colours that tell a
// wrong raster operation at once (near-black, white, a mixed colour).
QImage syntheticStrip()
{
    QImage strip(264, 50, QImage::Format_RGB32);
    strip.fill(Qt::black);
    strip.setPixel(3 * kFrameWidth + 0, 0, qRgb(1, 1, 1));
    strip.setPixel(3 * kFrameWidth + 5, 10, qRgb(255, 255, 255));
    strip.setPixel(3 * kFrameWidth + 21, 49, qRgb(0x80, 0x40, 0x20));
    strip.setPixel(4 * kFrameWidth, 20, qRgb(10, 200, 30)); // the next frame's: must not show
    return strip;
}

TEST(FigureFrames, MaskIsWhiteBehindTheFigureAndBlackOnIt)
{
    const FigureFrames frames(syntheticStrip());
    EXPECT_EQ(frames.mask().pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(frames.mask().pixel(3 * kFrameWidth, 0), 0xFF000000u);
    EXPECT_EQ(frames.mask().pixel(3 * kFrameWidth + 5, 10), 0xFF000000u);
    EXPECT_EQ(frames.mask().pixel(3 * kFrameWidth + 5, 11), 0xFFFFFFFFu);
}

// Fill, AND with the mask, OR with the strip: the background survives around
// the figure and the figure's colours come through unchanged, whatever the
// background's bits, and whether the fill covers just the frame or more.
TEST(FigureFrames, ComposesTheFigureOverAnyBackground)
{
    const QImage strip = syntheticStrip();
    struct Case {
        QRgb background;
        QRect fill;
    };
    const Case cases[] = {
        { qRgb(0xD4, 0xD0, 0xC8), QRect(0, 0, 22, 50) },
        { qRgb(0x33, 0x66, 0x99), QRect(0, 0, 27, 52) },
        { qRgb(0xFF, 0xFF, 0xFF), QRect(0, 0, 22, 50) },
        { qRgb(0x00, 0x00, 0x00), QRect(0, 0, 30, 60) },
    };
    FigureFrames frames(strip);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QString::number(c.background, 16)));
        EXPECT_EQ(frames.draw(3, c.background, c.fill), expectedFrame(strip, 3, c.background));
        EXPECT_EQ(frames.draw(4, c.background, c.fill), expectedFrame(strip, 4, c.background));
    }
}

TEST(FigureFrames, TheProgramStripComposesFrameByFrame)
{
    const QImage strip = loadFigureStrip();
    FigureFrames frames(strip);
    const QRgb background = qRgb(0x12, 0x34, 0x56);
    for (int index = 0; index < kFrames; ++index)
        EXPECT_EQ(
            frames.draw(index, background, QRect(0, 0, 22, 50)), expectedFrame(strip, index, background))
            << "frame " << index;
}

TEST(FigureFrames, AMissingStripDrawsOnlyTheBackground)
{
    FigureFrames frames { QImage() };
    QImage background(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    background.fill(qRgb(9, 8, 7));
    EXPECT_EQ(frames.draw(0, qRgb(9, 8, 7), QRect(0, 0, 22, 50)), background);
}

} // namespace
